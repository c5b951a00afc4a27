#include "db/binding/handles.h"

#include <mysql.h>

#include <algorithm>

namespace brovan {

Connection::~Connection() {
    mysql_close(mysql_);
}

Result::Result(st_mysql_res* meta, OwnedRows rows)
    : res_(meta), owned_(std::make_unique<OwnedRows>(std::move(rows))) {}

unsigned long long Result::numRows() const {
    if (owned_) return owned_->columns ? owned_->cells.size() / owned_->columns : 0;
    return mysql_num_rows(res_);
}

const unsigned long* Result::lengths() const {
    if (owned_) return next_ > 0 ? owned_->lengths.data() + (next_ - 1) * owned_->columns : nullptr;
    return mysql_fetch_lengths(res_);
}

bool Result::lengthsFromCells() const {
#ifdef EMBEDDED_LIBRARY
    // The embedded server lays out its stored rows its own way: its lengths are the ones.
    return false;
#else
    return !owned_ && res_->data;
#endif
}

void Result::lengths(char** row, unsigned n, unsigned long* out) const {
    if (!lengthsFromCells()) {
        const unsigned long* from = lengths();
        std::copy(from, from + n, out);
        return;
    }
    // A stored row keeps its texts one after the other, each ended by a zero byte, with one
    // pointer more past the last: a text's length is where the next one starts. The client
    // library's own lengths come from the same, through a copy shared by the result.
    const char* next = row[n];
    for (unsigned i = n; i-- > 0;) {
        if (!row[i]) {
            out[i] = 0;
            continue;
        }
        out[i] = static_cast<unsigned long>(next - row[i] - 1);
        next = row[i];
    }
}

Result::~Result() {
    mysql_free_result(res_);
}

void Result::seekElsewhere(unsigned long long n) {
    if (owned_) {
        next_ = n;
        return;
    }
    if (last_ && n + 1 == next_) {  // the row just fetched, again
        mysql_row_seek(res_, last_);
        next_ = n;
        last_ = nullptr;  // the row before it is not known here
        return;
    }
    if (!indexed_) {
        // One walk over the stored row list (a row offset is its list node); later seeks
        // jump straight to the row.
        offsets_.reserve(mysql_num_rows(res_));
        if (res_->data) {
            for (MYSQL_ROWS* row = res_->data->data; row; row = row->next) offsets_.push_back(row);
        } else {
            mysql_data_seek(res_, 0);
            for (;;) {
                MYSQL_ROW_OFFSET at = mysql_row_tell(res_);
                if (!mysql_fetch_row(res_)) break;
                offsets_.push_back(at);
            }
        }
        indexed_ = true;
    }
    mysql_row_seek(res_, n < offsets_.size() ? offsets_[n] : nullptr);
    next_ = n;
    last_ = n >= 1 && n - 1 < offsets_.size() ? offsets_[n - 1] : nullptr;
}

Result::Mark Result::mark() const {
    return {next_, owned_ ? nullptr : mysql_row_tell(res_), last_};
}

void Result::restore(const Mark& m) {
    if (!owned_) mysql_row_seek(res_, m.cursor);
    next_ = m.next;
    last_ = m.last;
}

MYSQL_ROW Result::fetch() {
    if (owned_) {
        if (next_ >= numRows()) return nullptr;
        return owned_->cells.data() + next_++ * owned_->columns;
    }
    if (res_->data) {
        // A stored result: the next node of its row list, as the client library takes it.
        MYSQL_ROWS* at = res_->data_cursor;
        if (!at) return res_->current_row = nullptr;
        res_->data_cursor = at->next;
        ++next_;
        last_ = at;
        return res_->current_row = at->data;
    }
    MYSQL_ROW_OFFSET at = mysql_row_tell(res_);
    MYSQL_ROW row = mysql_fetch_row(res_);
    if (row) {
        ++next_;
        last_ = at;
    }
    return row;
}

}  // namespace brovan
