#pragma once
// Texts compared in memory exactly as the database compares them, so that a cache, a filter or
// a sort never disagrees with a lookup, a UNIQUE index or an ORDER BY over the same texts.
//
// BINARY compares characters by their code. NOCASE is the same after folding the 26 ASCII
// capitals to small letters, and nothing else: "É" and "é", "İ" and "i", "STRASSE" and "straße"
// stay different names. The database compares the UTF-8 bytes, which order as the characters'
// codes; NOCASE stops at a NUL that both texts hold at the same place and then compares their
// lengths only.
#include <cstdint>

#include <QString>
#include <QStringView>

namespace storage {

// The character at `at` and the position after it: a surrogate pair is one character, a lone
// surrogate reads as "?", which is what the text's conversion to UTF-8 gives the database.
char32_t CodePointAt(QStringView text, qsizetype at, qsizetype& next);

// A character as NOCASE sees it: "A" to "Z" become "a" to "z", every other one is unchanged.
char32_t FoldNoCase(char32_t c);

// Negative, 0 or positive, as the database's collation orders a before b.
int CompareBinary(QStringView a, QStringView b);
int CompareNoCase(QStringView a, QStringView b);

// A text that stands for every text NOCASE finds equal to it: two texts have the same key
// exactly when the database takes them for one name. For maps and sets of names in memory.
QString NoCaseKey(QStringView text);

} // namespace storage
