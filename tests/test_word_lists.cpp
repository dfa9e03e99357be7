// The Getty word-list files: reading, saving, the duplicate rules and the merge imports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "tagging/word_lists.h"
#include "tests/support/fifo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"
#include "tests/support/thrown.h"

using tagging::Correction;

namespace {

class WordLists : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void writeFile(const char* name, const QByteArray& bytes) { ::writeFile(path(name), bytes); }
    QByteArray readFile(const char* name) const { return readOrNone(path(name)); }
    // What each reader of a list says of the file at list: loading it as either list, merging
    // it into "list.txt", and merging "list.txt" into it.
    QStringList errorsReading(const QString& list) const {
        return {thrownMessage([&] { tagging::loadDictionary(list); }),
                thrownMessage([&] { tagging::loadBlacklist(list); }), thrownMessage([&] {
                    tagging::mergeImport(tagging::ListKind::Blacklist, path("list.txt"), list);
                }),
                thrownMessage([&] {
                    tagging::mergeImport(tagging::ListKind::Dictionary, list, path("list.txt"));
                })};
    }
};

TEST_F(WordLists, DictionaryLinesLoadAndSaveByTheirRules) {
    struct Case {
        const char* name;
        QByteArray file;
        QList<Correction> rows;
        QByteArray saved;
    };
    const std::vector<Case> cases = {
        {"blanks around the arrow", "cat -> feline\r\n", {{"cat", "feline"}}, "cat->feline\r\n"},
        {"no arrow skipped, empty word shown then dropped",
         "kid child\r\n->x\r\ndog->hound\r\n",
         {{"", "x"}, {"dog", "hound"}},
         "dog->hound\r\n"},
        {"the correction keeps a further arrow, an empty correction stays",
         "a->b->c\nword->\n",
         {{"a", "b->c"}, {"word", ""}},
         "a->b->c\r\nword->\r\n"},
        {"sorted without regard to case, duplicates kept",
         "\tbanana->x \r\nApple->y\r\ncherry->z\r\nbanana->x",
         {{"banana", "x"}, {"Apple", "y"}, {"cherry", "z"}, {"banana", "x"}},
         "Apple->y\r\nbanana->x\r\nbanana->x\r\ncherry->z\r\n"},
        {"UTF-8 without byte-order mark, also from a Windows-1252 file",
         "stra\xDF"
         "e->street\r\n",
         {{QStringLiteral("straße"), "street"}},
         "stra\xC3\x9F"
         "e->street\r\n"},
        {"an empty list is an empty file", "\r\nno arrow\r\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("GettyDict.txt", c.file);
        const QList<Correction> rows = tagging::loadDictionary(path("GettyDict.txt"));
        EXPECT_EQ(rows, c.rows);
        tagging::saveDictionary(path("GettyDict.txt"), rows);
        EXPECT_EQ(readFile("GettyDict.txt"), c.saved);
    }
}

TEST_F(WordLists, BannedWordsLoadTrimmedAndSaveSorted) {
    writeFile("GettyBlackList.txt", "  zebra \r\n\r\n\t\r\nCute\ngroup of people\r\napple");
    const QStringList rows = tagging::loadBlacklist(path("GettyBlackList.txt"));
    EXPECT_EQ(rows, (QStringList{"zebra", "Cute", "group of people", "apple"}));
    tagging::saveBlacklist(path("GettyBlackList.txt"), rows + QStringList{"  ", " mouse "});
    EXPECT_EQ(readFile("GettyBlackList.txt"),
              "apple\r\nCute\r\ngroup of people\r\nmouse\r\nzebra\r\n");
    EXPECT_TRUE(tagging::loadBlacklist(path("missing.txt")).isEmpty());
}

TEST(WordListRules, DuplicatesAndKnownWords) {
    const QList<Correction> dictionary = {{"KID", "Child"}, {"cat", "feline"}, {"É", "x"}};
    EXPECT_TRUE(tagging::isDuplicateCorrection(dictionary, {"kid", "child"}));
    EXPECT_FALSE(tagging::isDuplicateCorrection(dictionary, {"kid", "youngster"}));
    // Only A to Z count as equal letters of two cases in a correction.
    EXPECT_FALSE(tagging::isDuplicateCorrection(dictionary, {"é", "x"}));

    EXPECT_TRUE(tagging::isKnownWord({}, {"CAT"}, "cat"));
    EXPECT_TRUE(tagging::isKnownWord(dictionary, {}, "Cat"));
    EXPECT_FALSE(tagging::isKnownWord(dictionary, {"cats"}, "ca"));
    EXPECT_FALSE(tagging::isKnownWord({{"cats", ""}}, {"cats"}, "cat"));
}

TEST_F(WordLists, MergesAppendNewLinesAfterTheOldOnesAndCountThem) {
    struct Case {
        const char* name;
        tagging::ListKind kind;
        QByteArray list;  // empty: no list file
        QByteArray import;
        int added;
        QByteArray result;
    };
    using tagging::ListKind;
    const std::vector<Case> cases = {
        {"nothing new for a list holding the word", ListKind::Blacklist, "CUTE\r\n",
         " Cute \r\ncute\r\n\r\n", 0, "CUTE\r\n"},
        {"one entry for a missing list", ListKind::Blacklist, "", " Cute \r\ncute\r\n\r\n", 1,
         "Cute\r\n"},
        {"old lines first, unsorted", ListKind::Blacklist, "zebra\r\napple\r\n", "mango\nbear", 2,
         "zebra\r\napple\r\nmango\r\nbear\r\n"},
        {"dictionary lines need an arrow", ListKind::Dictionary, "kid->child\r\n",
         "kid child\r\n dog->hound \r\nKID->CHILD\r\n", 1, "kid->child\r\ndog->hound\r\n"},
        {"whole lines compared: other blanks around the arrow are new", ListKind::Dictionary,
         "kid->child\r\n", "kid -> child\r\n", 1, "kid->child\r\nkid -> child\r\n"},
        {"a line of the import met again in it is added once", ListKind::Blacklist, "cat\r\n",
         " New \r\nNEW\r\nnew\r\nCAT\r\n", 1, "cat\r\nNew\r\n"},
        {"old lines are compared trimmed", ListKind::Blacklist, "\t Cute  \r\n", "cute\r\n", 0,
         "\t Cute  \r\n"},
        // Every letter counts without its case, one character for one: final and other
        // sigma, the Kelvin sign and k, a capital sharp s and its small one, letters beyond
        // the first 65536 characters; a sharp s is not "ss".
        {"letters of every script", ListKind::Blacklist,
         "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\r\nkelvin\r\nstra\xC3\x9F"
         "e\r\n\xF0\x90\x90\x80\r\n",
         "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82\r\n\xE2\x84\xAA"
         "elvin\r\nSTRA\xE1\xBA\x9E"
         "E\r\nSTRASSE\r\n\xF0\x90\x90\xA8\r\n",
         1,
         "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\r\nkelvin\r\nstra\xC3\x9F"
         "e\r\n\xF0\x90\x90\x80\r\nSTRASSE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("list.txt"));
        QFile::remove(path("list.bak"));
        if (!c.list.isEmpty()) writeFile("list.txt", c.list);
        writeFile("import.txt", c.import);
        EXPECT_EQ(tagging::mergeImport(c.kind, path("list.txt"), path("import.txt")), c.added);
        EXPECT_EQ(readFile("list.txt"), c.result);
        EXPECT_EQ(readFile("list.bak"), c.list.isEmpty() ? QByteArray("<none>") : c.list);
    }
}

// The merge finds equal lines by their folded keys: every two texts that the merge's rule
// calls equal must share their key, for each character (single ones, pairs beyond the first
// 65536, lone halves of a pair) and for whole lines.
TEST(WordListRules, TextsEqualWithoutCaseShareTheirFoldedKey) {
    QStringList texts;
    const auto units = [](std::initializer_list<char16_t> list) {
        QString text;
        for (const char16_t u : list) text += QChar(u);
        return text;
    };
    for (char32_t c = 0; c < 0x20000; ++c) {
        if (QChar::requiresSurrogates(c))
            texts << units({QChar::highSurrogate(c), QChar::lowSurrogate(c)});
        else
            texts << units({char16_t(c)});  // lone halves of a pair too
    }
    texts << units({u'a', 0xD800}) << units({u'A', 0xDC00}) << units({0xDC00, 0xD800});
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    int mismatches = 0;
    for (qsizetype i = 1; i < texts.size(); ++i)
        if (tagging::sameText(texts[i - 1], texts[i]) &&
            tagging::foldedKey(texts[i - 1]) != tagging::foldedKey(texts[i]) && ++mismatches <= 10)
            ADD_FAILURE() << "U+"
                          << QString::number(texts[i - 1].toUcs4().value(0), 16).toStdString()
                          << " and U+"
                          << QString::number(texts[i].toUcs4().value(0), 16).toStdString();
    EXPECT_EQ(mismatches, 0);

    const std::pair<QString, QString> lines[] = {
        {"Group of People", "GROUP OF PEOPLE"},
        {QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος")},
        {QStringLiteral("\u212Aelvin"), "KELVIN"},
        {QStringLiteral("STRAẞE"), QStringLiteral("straße")},
        {QStringLiteral("\U00010400x"), QStringLiteral("\U00010428X")},
    };
    for (const auto& [a, b] : lines) {
        EXPECT_TRUE(tagging::sameText(a, b)) << a.toStdString();
        EXPECT_EQ(tagging::foldedKey(a), tagging::foldedKey(b)) << a.toStdString();
    }
    EXPECT_NE(tagging::foldedKey(QStringLiteral("straße")), tagging::foldedKey("strasse"));
}

TEST_F(WordLists, AFailedMergeLeavesTheListAsItWas) {
    writeFile("list.txt", "cute\r\n");
    // The chosen file cannot be read: the backup is made, the list stays.
    EXPECT_THROW(
        tagging::mergeImport(tagging::ListKind::Blacklist, path("list.txt"), path("missing.txt")),
        errors::Error);
    EXPECT_EQ(readFile("list.txt"), "cute\r\n");
    EXPECT_EQ(readFile("list.bak"), "cute\r\n");

    // The backup cannot be written: nothing is read or written.
    ASSERT_TRUE(QFile::remove(path("list.bak")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("list.bak"));
    writeFile("import.txt", "new\r\n");
    try {
        tagging::mergeImport(tagging::ListKind::Blacklist, path("list.txt"), path("import.txt"));
        ADD_FAILURE() << "no error";
    } catch (const errors::Error& e) {
        EXPECT_TRUE(e.message().contains("list.bak")) << e.message().toStdString();
    }
    EXPECT_EQ(readFile("list.txt"), "cute\r\n");
}

// A pipe in a list's place or chosen for a merge is a file that cannot be opened, said at
// once; the list stays as it was.
TEST_F(WordLists, APipeIsAFileThatCannotBeOpened) {
    const QString pipe = path("GettyDict.txt");
    ASSERT_TRUE(makeFifo(pipe));
    writeFile("list.txt", "cute\r\n");
    QStringList messages;
    EXPECT_TRUE(finishesWithoutWaitingOn({pipe}, [&] { messages = errorsReading(pipe); }));
    EXPECT_EQ(messages, QStringList(4, "Cannot open file \"" + pipe + "\". Not a regular file"));
    EXPECT_EQ(readFile("list.txt"), "cute\r\n");
}

// A list or a chosen file over the limit is refused, named, before any of it is read; a merge
// whose list would grow past the limit writes nothing. Every list stays as it was.
TEST_F(WordLists, FilesOverTheLimitAreRefusedAndTheListsStayAsTheyWere) {
    const QString tooLarge = "File too large (16,777,217 bytes; the limit is 16,777,216 bytes)";
    writeFile("list.txt", "cute\r\n");
    writeFile("GettyDict.txt", "kid->child\r\n");
    growTo(path("GettyDict.txt"), tagging::kMaxListSize + 1);
    const QString big = path("GettyDict.txt");
    const QByteArray bigBytes = readFile("GettyDict.txt");
    EXPECT_EQ(errorsReading(big), QStringList(4, "Cannot read file \"" + big + "\". " + tooLarge));
    EXPECT_EQ(readFile("list.txt"), "cute\r\n");
    EXPECT_EQ(readFile("GettyDict.txt"), bigBytes);
    EXPECT_EQ(readFile("GettyDict.bak"), "<none>");

    // Exactly the limit is read; a merge that would pass it leaves the list as it was.
    const QByteArray line(1 << 20, 'a');
    QByteArray list, import;
    for (char c = 'a'; c < 'i'; ++c) list += c + line + "\r\n";
    for (char c = 'i'; c < 'q'; ++c) import += c + line + "\r\n";
    writeFile("list.txt", list);
    writeFile("import.txt", import);
    growTo(path("import.txt"), tagging::kMaxListSize);
    EXPECT_EQ(tagging::loadBlacklist(path("import.txt")).size(), 8);
    EXPECT_EQ(thrownMessage([&] {
                  tagging::mergeImport(tagging::ListKind::Blacklist, path("list.txt"),
                                       path("import.txt"));
              }),
              "Unable to write to " + path("list.txt") +
                  ": File too large (16,777,264 bytes; the limit is 16,777,216 bytes)");
    EXPECT_EQ(readFile("list.txt"), list);
}

TEST(WordListRules, BackupNamesAndLineSplitting) {
    EXPECT_EQ(tagging::backupFileOf("/p/GettyDict.txt"), "/p/GettyDict.bak");
    EXPECT_EQ(tagging::backupFileOf("/p/GettyBlackList.txt"), "/p/GettyBlackList.bak");
    EXPECT_EQ(text::splitLines("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(text::splitLines("a\r\n\r\n"), (QStringList{"a", ""}));
    EXPECT_EQ(text::splitLines("\n"), QStringList{""});
    EXPECT_TRUE(text::splitLines("").isEmpty());
}

}  // namespace
