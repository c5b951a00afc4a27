#include "app/secret_mask.h"

#include <QRegularExpression>
#include <QString>

std::string MaskSecrets(const std::string& cText) {
    // Group 1 is what leads to the secret, group 2 the quoted secret itself (with
    // doubled or backslash-escaped quotes inside, and perhaps cut off).
    static const QRegularExpression secret(
        R"((\bIDENTIFIED\s+(?:(?:WITH|VIA)\s+\S+\s+)?(?:BY|AS|USING)\s+(?:PASSWORD\s+)?)"
        R"(|\bPASSWORD\s*\(\s*))"
        R"(('(?:[^'\\]|\\.|'')*'?|"(?:[^"\\]|\\.|"")*"?))",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromStdString(cText);
    if (!text.contains(secret)) return cText;
    QString out;
    qsizetype from = 0;
    for (auto it = secret.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart(2) - from);
        out += QStringLiteral("'****'");
        from = m.capturedEnd(2);
    }
    out += text.mid(from);
    return out.toStdString();
}
