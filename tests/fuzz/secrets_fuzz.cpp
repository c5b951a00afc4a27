// Secret masking. The input builds a statement with a password literal, with comments,
// blanks, brackets and introducers between the keyword and the literal; the invariant: the
// password never survives masking, nor scrubbing of a message quoting the statement. The
// input as a statement of its own must not crash the masking.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "check.h"
#include "db/secrets.h"

using namespace brovan;

namespace {

class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    uint8_t take() { return i_ < n_ ? d_[i_++] : 0; }
    bool empty() const { return i_ >= n_; }

private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

// What may stand between a keyword and its literal without changing what the server reads.
std::string between(Bytes& in) {
    static const char* const kPieces[] = {" ",        "\n",         "\t",
                                          "/* pw */", "/**/",       "-- c\n",
                                          "# c\n",    "/* it's */", "-- don't log this\n",
                                          "#'\n",     "--\x01x\n",  "/*\"*/",
                                          "/* -- */"};
    std::string out;
    for (int n = in.take() % 4; n > 0; --n) out += kPieces[in.take() % std::size(kPieces)];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)maskSecrets(std::string_view(reinterpret_cast<const char*>(data), size));

    Bytes in(data, size);
    // A password of letters, digits and maybe a backslash, long enough to be unmistakable.
    std::string secret = "Pw";
    for (int n = in.take() % 12; n > 0; --n) {
        const uint8_t c = in.take();
        secret += c % 17 == 0 ? '\\' : static_cast<char>('a' + c % 26);
    }
    secret += "Zq9";
    const char quote = in.take() % 3 == 0 ? '"' : '\'';
    static const char* const kIntroducers[] = {"", "", " _utf8mb4", " _latin1 ", " N", " _binary "};
    const std::string intro = kIntroducers[in.take() % std::size(kIntroducers)];
    const std::string lit = intro + quote + secret + quote;
    const std::string b1 = between(in), b2 = between(in), b3 = between(in);
    std::string sql;
    switch (in.take() % 9) {
        case 0:
            sql = b1 + "CREATE USER u IDENTIFIED BY" + b2 + lit;
            break;
        case 1:
            sql = "SET PASSWORD" + b1 + "=" + b2 + "PASSWORD" + b3 + "(" + lit + ")";
            break;
        case 2:
            sql = "CHANGE MASTER TO MASTER_PASSWORD" + b1 + "=" + b2 + lit;
            break;
        case 3:
            sql = "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r'," + b1 +
                  "PASSWORD" + b2 + lit + ")";
            break;
        case 4:
            sql = b1 + "SET PASSWORD FOR u" + b2 + "=" + b3 + lit;
            break;
        case 5:
            sql = "ALTER USER u IDENTIFIED VIA ed25519 USING PASSWORD" + b1 + "(" + lit + ")";
            break;
        case 6:
            sql = "GRANT ALL ON *.* TO u IDENTIFIED BY" + b1 + lit + b2 + "WITH GRANT OPTION";
            break;
        case 7:
            sql = "/*!40000 ALTER USER u IDENTIFIED BY" + b1 + lit + " */";
            break;
        default:
            sql = b1 + "ALTER USER u IDENTIFIED BY 'x\\'," + b2 + "v IDENTIFIED BY " + lit;
            break;
    }
    const MaskedStatement masked = maskSecrets(sql);
    if (masked.text.find(secret) != std::string::npos)
        std::fprintf(stderr, "statement: %s\nmasked: %s\n", sql.c_str(), masked.text.c_str());
    FUZZ_CHECK(masked.text.find(secret) == std::string::npos);
    FUZZ_CHECK(scrubSecrets("near '" + secret + "' at line 1", sql).find(secret) ==
               std::string::npos);
    return 0;
}
