#include "db/field_proxy.h"

#include "db/query.h"

namespace brovan {

Value FieldProxy::value() const {
    return qry_.Get(name());
}

FieldProxy& FieldProxy::operator=(const Value& v) {
    qry_.Set(name(), v);
    return *this;
}

long long FieldProxy::toInt() const {
    return qry_.GetInt(name());
}

double FieldProxy::toDouble() const {
    Value scratch;
    return qry_.GetRef(name(), scratch).toDouble();
}

std::string FieldProxy::toText() const {
    return qry_.GetText(name());
}

Date FieldProxy::toDate() const {
    return qry_.GetDate(name());
}

bool FieldProxy::toBool() const {
    Value scratch;
    return qry_.GetRef(name(), scratch).toBool();
}

}  // namespace brovan
