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

long long FieldProxy::toInt() const {
    return qry_.GetInt(name_);
}

double FieldProxy::toDouble() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toDouble();
}

std::string FieldProxy::toText() const {
    return qry_.GetText(name_);
}

Date FieldProxy::toDate() const {
    return qry_.GetDate(name_);
}

bool FieldProxy::toBool() const {
    Value scratch;
    return qry_.GetRef(name_, scratch).toBool();
}

}  // namespace brovan
