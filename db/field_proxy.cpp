#include "db/field_proxy.h"

#include "db/query.h"

Value FieldProxy::value() const {
    return qry_.Get(name_);
}

FieldProxy& FieldProxy::operator=(const Value& v) {
    qry_.Set(name_, v);
    return *this;
}
