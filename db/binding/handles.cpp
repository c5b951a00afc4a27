#include "db/binding/handles.h"

void Result::seek(unsigned long long n) {
    if (!indexed_) {
        // One walk over the row list; later seeks jump straight to the row.
        mysql_data_seek(res_, 0);
        offsets_.reserve(mysql_num_rows(res_));
        for (;;) {
            MYSQL_ROW_OFFSET at = mysql_row_tell(res_);
            if (!mysql_fetch_row(res_)) break;
            offsets_.push_back(at);
        }
        indexed_ = true;
    }
    mysql_row_seek(res_, n < offsets_.size() ? offsets_[n] : nullptr);
}
