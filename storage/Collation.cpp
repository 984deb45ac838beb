#include "storage/Collation.h"

namespace storage {

namespace {

// What the text's conversion to UTF-8 writes for a surrogate without its pair.
constexpr char32_t kLoneSurrogate = U'?';

qsizetype Utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char32_t c = CodePointAt(text, at, at);
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return bytes;
}

int Sign(qsizetype x)
{
    return x < 0 ? -1 : x > 0 ? 1 : 0;
}

int CompareTexts(QStringView a, QStringView b, bool noCase)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = CodePointAt(a, i, i);
        char32_t cb = CodePointAt(b, j, j);
        // NOCASE reads each text up to its NUL: past one that both hold here, only the
        // lengths count.
        if (noCase && ca == 0 && cb == 0)
            return Sign(Utf8Length(a) - Utf8Length(b));
        if (noCase) {
            ca = FoldNoCase(ca);
            cb = FoldNoCase(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

char32_t CodePointAt(QStringView text, qsizetype at, qsizetype& next)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        next = at + 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    next = at + 1;
    return c.isSurrogate() ? kLoneSurrogate : c.unicode();
}

char32_t FoldNoCase(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

int CompareBinary(QStringView a, QStringView b)
{
    return CompareTexts(a, b, false);
}

int CompareNoCase(QStringView a, QStringView b)
{
    return CompareTexts(a, b, true);
}

QString NoCaseKey(QStringView text)
{
    QString key;
    key.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            key += c;
            key += text[++at];
        } else if (c.isSurrogate()) {
            key += QChar(kLoneSurrogate);
        } else if (c.unicode() == 0) {
            // What follows the first NUL is not compared, only its length: the key keeps the
            // NUL and the whole text's length, which no text without a NUL can end with.
            key += c;
            key += QString::number(Utf8Length(text));
            return key;
        } else {
            key += QChar(static_cast<char16_t>(FoldNoCase(c.unicode())));
        }
    }
    return key;
}

} // namespace storage
