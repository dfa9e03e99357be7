#include "platform/spell/engine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringEncoder>
#include <algorithm>
#include <exception>
#include <tuple>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/spell/userdictionary.h"

namespace spell {

namespace {

constexpr int kCacheLimit = 200000;
// Hunspell refuses longer words; they are never looked up for suggestions either.
constexpr int kLongestWord = 100;

// Hunspell opens the files by their names itself and reads them to their ends: it would wait
// for ever on a pipe in a file's place (and the program waits for the loader thread at exit),
// and read a file that grows meanwhile, or one under /proc whose size the system gives as 0,
// however far it goes. So each file is opened here first, as a regular file within its limit,
// which never waits, and Hunspell reads a copy in memory of the bytes that were checked.

// An open file in memory holding the first size bytes of file, given to Hunspell by the name
// of its descriptor; closed when it goes.
class CheckedCopy {
public:
    CheckedCopy(QFile& file, qint64 size) : m_fd(::memfd_create("dictionary", MFD_CLOEXEC)) {
        std::vector<char> piece(size_t(std::min<qint64>(size, 1 << 20)));
        for (qint64 left = size; m_fd >= 0 && left > 0;) {
            const qint64 n = file.read(piece.data(), std::min<qint64>(left, qint64(piece.size())));
            if (n <= 0) break;  // the file is shorter now: what is left of it
            if (m_first.isEmpty()) m_first = QByteArray(piece.data(), std::min<qint64>(n, 64));
            for (qint64 done = 0; done < n;) {
                const ssize_t written = ::write(m_fd, piece.data() + done, size_t(n - done));
                if (written <= 0) {
                    close();
                    return;
                }
                done += written;
            }
            left -= n;
        }
    }
    ~CheckedCopy() { close(); }
    CheckedCopy(const CheckedCopy&) = delete;
    CheckedCopy& operator=(const CheckedCopy&) = delete;

    // The name Hunspell opens it by; empty when there is no copy.
    QByteArray name() const {
        const QString descriptor = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
        return m_fd >= 0 && QFileInfo::exists(descriptor) ? QFile::encodeName(descriptor)
                                                          : QByteArray();
    }
    // The copy's first bytes.
    const QByteArray& first() const { return m_first; }

private:
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int m_fd;
    QByteArray m_first;
};

// A word list begins with the number of its words.
bool beginsWithWordCount(const QByteArray& start) {
    const qsizetype end = start.indexOf('\n');
    QString first = QString::fromUtf8(end < 0 ? start : start.left(end)).trimmed();
    if (first.startsWith(QChar(0xFEFF))) first.remove(0, 1);
    bool ok = false;
    const int count = first.toInt(&ok);
    return ok && count >= 0;
}

}  // namespace

struct Dictionary {
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    QByteArray encodingName;

    // The word in the dictionary's encoding; false when the encoding cannot hold it.
    bool encode(const QString& word, std::string& out) const {
        if (utf8) {
            out = word.toStdString();
            return true;
        }
        QStringEncoder encoder(encodingName.constData());
        if (!encoder.isValid()) encoder = QStringEncoder(QStringEncoder::Latin1);
        const QByteArray bytes = encoder.encode(word);
        if (encoder.hasError()) return false;
        out = bytes.toStdString();
        return true;
    }
    QString decode(const std::string& text) const {
        if (utf8) return QString::fromStdString(text);
        QStringDecoder decoder(encodingName.constData());
        if (!decoder.isValid()) return QString::fromLatin1(text.data(), qsizetype(text.size()));
        return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    }

    // The dictionaries of a folder, or none when a file is missing, unreadable or over its
    // limit; refused names a file over its limit.
    static std::shared_ptr<Dictionary> load(const QString& folder, QString& refused) {
        const QString aff = folder + QStringLiteral("en_US.aff");
        const QString dic = folder + QStringLiteral("en_US.dic");
        QFile affFile, dicFile;
        qint64 affSize = 0, dicSize = 0;
        for (const auto& [file, path, size] :
             {std::tuple{&affFile, aff, &affSize}, std::tuple{&dicFile, dic, &dicSize}}) {
            QString why;
            files::ReadFailure failure =
                files::openForReading(*file, path, kMaxDictionarySize, &why);
            // The size checked, once more: the copy takes no byte beyond it.
            *size = file->size();
            if (failure == files::ReadFailure::None && *size > kMaxDictionarySize) {
                failure = files::ReadFailure::TooLarge;
                why = files::tooLarge(*size, kMaxDictionarySize);
            }
            if (failure == files::ReadFailure::TooLarge)
                refused = QStringLiteral(
                              "The dictionary %1 was not opened: %2. Spell checking "
                              "marks no word.")
                              .arg(QDir::toNativeSeparators(path), why);
            if (failure != files::ReadFailure::None) return nullptr;
        }
        const CheckedCopy affCopy(affFile, affSize), dicCopy(dicFile, dicSize);
        if (affCopy.first().isEmpty() || !beginsWithWordCount(dicCopy.first()) ||
            affCopy.name().isEmpty() || dicCopy.name().isEmpty())
            return nullptr;
        auto dictionary = std::make_shared<Dictionary>();
        dictionary->hunspell =
            std::make_unique<Hunspell>(affCopy.name().constData(), dicCopy.name().constData());
        const QByteArray encoding =
            QByteArray::fromStdString(dictionary->hunspell->get_dict_encoding());
        dictionary->utf8 = encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
        dictionary->encodingName = encoding;
        QStringList userWords;
        try {
            userWords = readUserWords(folder + QStringLiteral("User.dic"));
        } catch (const errors::Error& e) {
            refused = e.message();
        }
        std::string encoded;
        for (const QString& word : std::as_const(userWords))
            if (dictionary->encode(word, encoded)) dictionary->hunspell->add(encoded);
        return dictionary;
    }
};

namespace {

// What opening the dictionaries of a folder gave.
struct Loaded {
    std::shared_ptr<Dictionary> dictionary;  // none: nothing is marked
    QString refused;                         // names a file over its limit (fileRefused)
};

Loaded loadOrNone(const QString& folder) {
    Loaded loaded;
    try {
        loaded.dictionary = Dictionary::load(folder, loaded.refused);
    } catch (const std::exception&) {
        // Hunspell fails on files it cannot take only with the standard library's errors
        // (std::bad_alloc for a file that asks for more memory than there is, std::length_error
        // and the like): such a dictionary counts as missing, and so nothing is marked.
        loaded.dictionary = nullptr;
    }
    return loaded;
}

}  // namespace

Engine::Engine(QObject* parent) : QObject(parent) {}

Engine::~Engine() {
    joinLoader();
}

void Engine::joinLoader() {
    if (m_loader.joinable()) m_loader.join();
}

void Engine::open(const QString& folder) {
    joinLoader();
    m_userFile = folder + QStringLiteral("User.dic");
    m_loader = std::thread([this, folder] {
        const Loaded loaded = loadOrNone(folder);
        // Delivered on this object's thread; dropped when the engine is gone first (its
        // destructor waits for this thread, and a deleted object's queued calls are discarded).
        QMetaObject::invokeMethod(
            this, [this, loaded] { install(loaded.dictionary, loaded.refused); },
            Qt::QueuedConnection);
    });
}

void Engine::openNow(const QString& folder) {
    joinLoader();
    m_userFile = folder + QStringLiteral("User.dic");
    const Loaded loaded = loadOrNone(folder);
    install(loaded.dictionary, loaded.refused);
}

void Engine::install(std::shared_ptr<Dictionary> dictionary, const QString& refused) {
    m_dictionary = std::move(dictionary);
    m_known.clear();
    m_open = true;
    ++m_generation;
    emit opened();
    if (!refused.isEmpty()) emit fileRefused(refused);
}

bool Engine::isCorrect(QStringView word) {
    if (!m_dictionary || word.isEmpty()) return true;
    const QString key = word.toString();
    if (m_ignored.contains(key)) return true;
    const auto known = m_known.constFind(key);
    if (known != m_known.cend()) return *known;
    std::string encoded;
    bool correct = true;
    if (word.size() > kLongestWord) {
        correct = false;
    } else if (m_dictionary->encode(key, encoded)) {
        ++m_lookups;
        correct = m_dictionary->hunspell->spell(encoded);
    }
    if (m_known.size() >= kCacheLimit) m_known.clear();
    m_known.insert(key, correct);
    return correct;
}

QList<WordSpan> Engine::misspelt(QStringView text) {
    QList<WordSpan> wrong;
    if (!m_dictionary) return wrong;
    for (const WordSpan& word : checkedWords(text))
        if (!isCorrect(text.mid(word.start, word.length))) wrong.append(word);
    return wrong;
}

QList<WordSpan> Engine::stillMisspelt(QStringView text, const QList<WordSpan>& marks) {
    QList<WordSpan> kept;
    for (const WordSpan& mark : marks)
        if (!isCorrect(text.mid(mark.start, mark.length))) kept.append(mark);
    return kept;
}

QStringList Engine::suggestions(const QString& word, int most) {
    QStringList result;
    std::string encoded;
    if (!m_dictionary || word.size() > kLongestWord || !m_dictionary->encode(word, encoded))
        return result;
    for (const std::string& suggestion : m_dictionary->hunspell->suggest(encoded)) {
        if (result.size() >= most) break;
        result.append(m_dictionary->decode(suggestion));
    }
    return result;
}

void Engine::ignoreAll(const QString& word) {
    if (word.isEmpty()) return;
    m_ignored.insert(word);
    emit wordsAccepted();
}

void Engine::addToDictionary(const QString& word) {
    if (word.isEmpty()) return;
    std::string encoded;
    if (m_dictionary && m_dictionary->encode(word, encoded)) m_dictionary->hunspell->add(encoded);
    // Added words may make other forms correct too (the capitalised one, for example).
    m_known.clear();
    m_unsaved.append(word);
    try {
        appendUserWords(m_userFile, m_unsaved);
        m_unsaved.clear();
    } catch (const errors::Error& e) {
        if (!m_writeFailureReported) {
            m_writeFailureReported = true;
            emit statusMessage(QStringLiteral("%1. Added words are kept until the program closes.")
                                   .arg(e.message()));
        }
    }
    emit wordsAccepted();
}

}  // namespace spell
