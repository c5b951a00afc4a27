#include "db/binding/handles.h"

#include <mysql.h>

#include <algorithm>

namespace brovan {

Connection::~Connection() {
    mysql_close(mysql_);
}

namespace {

// The storage of owned rows a thread released last, up to this size, kept for the next.
// Plain pointers and flags, usable at any time: a result may be released while the thread's
// objects are already going (a static that outlives them), and its storage then just goes.
constexpr size_t kSpareLimit = size_t{64} << 20;
thread_local OwnedRows* spare = nullptr;
thread_local bool spareClosed = false;

struct SpareKeeper {
    bool armed = false;
    ~SpareKeeper() {
        delete spare;
        spare = nullptr;
        spareClosed = true;
    }
};
thread_local SpareKeeper keeper;  // made on first use in a thread, gone at its end

}  // namespace

void OwnedRows::grow(size_t n) {
    // Blocks kept from earlier rows first; one too small for n stays unused.
    while (used_ < blocks_.size()) {
        Block& b = blocks_[used_++];
        if (b.size >= n) {
            next_ = b.data.get();
            left_ = b.size;
            return;
        }
    }
    size_t size = n > kBlock ? n : kBlock;
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(size), size});
    used_ = blocks_.size();
    next_ = blocks_.back().data.get();
    left_ = size;
}

size_t OwnedRows::footprint() const {
    size_t bytes = cells.capacity() * sizeof(char*) + lengths.capacity() * sizeof(unsigned long);
    for (const Block& b : blocks_) bytes += b.size;
    return bytes;
}

OwnedRows OwnedRows::reused() {
    OwnedRows rows;
    if (spare) {
        rows = std::move(*spare);
        delete spare;
        spare = nullptr;
        rows.columns = 0;
        rows.cells.clear();
        rows.lengths.clear();
        rows.anyHeld = false;
        rows.used_ = 0;
        rows.next_ = nullptr;
        rows.left_ = 0;
    }
    return rows;
}

void OwnedRows::release(std::unique_ptr<OwnedRows> rows) {
    if (!rows || spareClosed) return;
    const size_t bytes = rows->footprint();
    if (bytes > kSpareLimit || (spare && spare->footprint() >= bytes)) return;
    keeper.armed = true;  // made now, so that it frees the spare when the thread ends
    delete spare;
    spare = rows.release();
}

std::string_view heldCellText(const RawRow& row, unsigned i) {
    return row.result && row.row ? row.result->cellText(row.row, i) : std::string_view();
}

std::string_view Result::cellText(char** row, unsigned i) {
    if (!owned_) return {};
    return owned_->text(static_cast<size_t>(row - owned_->cells.data()) + i);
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
    OwnedRows::release(std::move(owned_));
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

MYSQL_ROW Result::fetch(bool asText) {
    if (owned_) {
        if (next_ >= numRows()) return nullptr;
        const size_t at = next_++ * owned_->columns;
        if (asText && owned_->anyHeld) {
            const unsigned long* lengths = owned_->lengths.data() + at;
            for (unsigned i = 0; i < owned_->columns; ++i)
                if (lengths[i] >= RawRow::kHeldDate) owned_->text(at + i);
        }
        return owned_->cells.data() + at;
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
