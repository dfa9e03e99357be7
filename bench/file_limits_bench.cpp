// What the readers of the program's own files make of a file of a given size: the settings
// file at start and at close, the dictionaries, a Getty word list read for the prompt, and a
// merge import. The file is made in a temporary program folder and grown to the size asked
// without writing its bytes (a sparse file: it takes no room on the disk; its start holds real
// content, the rest reads as zeros). With "lines" the rest is written instead, as short lines
// of text of the file's kind: the most work a file of that size can give its reader. Run one
// reader a process under /usr/bin/time -v, which gives its peak memory:
//   build/bench/file_limits_bench settings|dic|aff|userdic|list|merge MB [lines]
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "platform/appfolder/appfolder.h"
#include "platform/errors/errors.h"
#include "platform/ini/ini.h"
#include "platform/spell/engine.h"
#include "tagging/prompts.h"
#include "tagging/word_lists.h"

namespace {

const QString kStaged = QStringLiteral(PIXOLET_PROGRAM_DIR "/");

// Short lines of the file's kind, written instead of the zeros of a sparse file; empty: none.
QByteArray g_line;

bool make(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(start) != start.size()) return false;
    if (!g_line.isEmpty()) {
        QByteArray rest;
        for (qint64 i = 0; start.size() + rest.size() < size; ++i)
            rest += g_line + QByteArray::number(i) + "\r\n";
        rest.truncate(qsizetype(size - start.size()));
        if (file.write(rest) != rest.size()) return false;
    }
    file.close();
    return ::truncate(QFile::encodeName(path).constData(), off_t(size)) == 0;
}

bool stageDictionaries(const QString& folder) {
    for (const char* name : {"en_US.aff", "en_US.dic"})
        if (!QFile::copy(kStaged + QLatin1String(name), folder + QLatin1String(name))) return false;
    return true;
}

// The prefix of a real dictionary file, grown to size.
bool growDictionary(const QString& folder, const char* name, qint64 size) {
    QFile real(kStaged + QLatin1String(name));
    if (!real.open(QIODevice::ReadOnly)) return false;
    return make(folder + QLatin1String(name), real.readAll(), size);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s settings|dic|aff|userdic|list|merge MB [lines]\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const qint64 size = qint64(std::atof(argv[2]) * 1024 * 1024);
    if (argc > 3 && std::strcmp(argv[3], "lines") == 0)
        g_line = mode == "settings" ? "Key=" : mode == "aff" ? "# comment " : "word";
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    appfolder::setProgramFolderForTests(folder);
    QElapsedTimer timer;
    bool made = true;
    if (mode == "settings") {
        made = make(folder + QStringLiteral("SpellIni.ini"),
                    "[TextMax]\r\nTitle=120\r\n[AISettings]\r\nCounter=9\r\n", size);
    } else if (mode == "dic" || mode == "aff") {
        made = stageDictionaries(folder) &&
               growDictionary(folder, mode == "dic" ? "en_US.dic" : "en_US.aff", size);
    } else if (mode == "userdic") {
        made = stageDictionaries(folder) &&
               make(folder + QStringLiteral("User.dic"), "bokehful\n", size);
    } else if (mode == "list") {
        made = make(tagging::dictionaryFile(), "kid->child\r\n", size);
    } else if (mode == "merge") {
        made = make(tagging::blacklistFile(), "cute\r\n", 6) &&
               make(folder + QStringLiteral("import.txt"), "new\r\n", size);
    } else {
        std::fprintf(stderr, "unknown reader %s\n", mode.constData());
        return 2;
    }
    if (!made) {
        std::fprintf(stderr, "could not make the file\n");
        return 1;
    }

    timer.start();
    try {
        if (mode == "settings") {
            // As the start reads the file and the close writes the main window's keys.
            const QString file = folder + QLatin1String(settingsfile::kFileName);
            const settings::MainWindow stored =
                settings::MainWindow::load(settingsfile::openFile(folder));
            std::printf("start: title limit %s, counter %d (%lld ms)\n",
                        qPrintable(stored.titleMax), stored.aiCounter,
                        static_cast<long long>(timer.restart()));
            try {
                ini::IniFile closing = settingsfile::openFile(folder);
                stored.save(closing);
                std::printf("close: written (%lld ms)\n", static_cast<long long>(timer.elapsed()));
            } catch (const errors::Error& e) {
                std::printf("close: %s\n", qPrintable(e.message()));
            }
            std::printf("file: %lld bytes before, %lld after\n", static_cast<long long>(size),
                        static_cast<long long>(QFileInfo(file).size()));
        } else if (mode == "dic" || mode == "aff" || mode == "userdic") {
            spell::Engine engine;
            QObject::connect(&engine, &spell::Engine::statusMessage, [](const QString& text) {
                std::printf("status: %s\n", qPrintable(text));
            });
            engine.openNow(folder);
            std::printf("dictionary %s, \"bokehful\" %s (%lld ms)\n",
                        engine.hasDictionary() ? "open" : "not open",
                        engine.isCorrect(u"bokehful") ? "known" : "not known",
                        static_cast<long long>(timer.elapsed()));
        } else if (mode == "list") {
            const QString text = tagging::ReadGettyDictionaryText();
            std::printf("prompt lines: %lld characters (%lld ms)\n",
                        static_cast<long long>(text.size()),
                        static_cast<long long>(timer.elapsed()));
        } else {
            const int added =
                tagging::mergeImport(tagging::ListKind::Blacklist, tagging::blacklistFile(),
                                     folder + QStringLiteral("import.txt"));
            std::printf("merged: %d added (%lld ms)\n", added,
                        static_cast<long long>(timer.elapsed()));
        }
    } catch (const errors::Error& e) {
        std::printf("refused: %s (%lld ms)\n", qPrintable(e.message()),
                    static_cast<long long>(timer.elapsed()));
    }
    appfolder::setProgramFolderForTests({});
    return 0;
}
