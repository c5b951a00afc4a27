#include "db/field_proxy.h"

#include "db/query.h"

namespace brovan {

Value FieldProxy::value() const {
    return qry_.Get(name_);
}

FieldProxy& FieldProxy::operator=(const Value& v) {
    qry_.Set(name_, v);
    return *this;
}

double FieldProxy::toDouble() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toDouble();
}

bool FieldProxy::toBool() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toBool();
}

}  // namespace brovan
