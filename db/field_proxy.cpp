#include "db/field_proxy.h"

#include "db/query.h"

Value FieldProxy::value() const {
    return qry_.Get(name_);
}

FieldProxy& FieldProxy::operator=(const Value& v) {
    qry_.Set(name_, v);
    return *this;
}

long long FieldProxy::toInt() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toInt();
}

double FieldProxy::toDouble() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toDouble();
}

std::string FieldProxy::toText() const {
    Value scratch;
    const Value& v = qry_.GetRef(name_, scratch);
    if (&v == &scratch && scratch.isText()) return std::move(scratch).takeText();
    return v.toText();
}

Date FieldProxy::toDate() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toDate();
}

bool FieldProxy::toBool() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toBool();
}
