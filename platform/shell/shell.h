#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace shell {

// The desktop's "open" for a file or an address.
class Shell {
public:
    // Runs once the desktop's opener has ended: code 0 when it opened what it was given, else
    // the system's error code of a start that failed, or the opener's exit status.
    using Ended = std::function<void(int code)>;

    virtual ~Shell() = default;
    // Hands it to the desktop's opener and returns at once, without waiting for the opener;
    // ended, when given, runs later on this thread, under the guard.
    virtual void open(const QString& pathOrUrl, Ended ended = {}) = 0;
};

// The desktop's opener, a program that takes what to open as its one argument ("xdg-open",
// found on the search path); a local file is handed over by its absolute path.
class DesktopShell final : public Shell {
public:
    explicit DesktopShell(QString opener = QStringLiteral("xdg-open"));
    void open(const QString& pathOrUrl, Ended ended = {}) override;

private:
    QString m_opener;
};

// What the desktop is asked to open: an address with a scheme of its own ("https:",
// "mailto:", ...) as it stands, anything else as a local file.
QUrl toUrl(const QString& pathOrUrl);

Shell& get();
// Installs another implementation (tests); nullptr returns to the desktop's.
void install(Shell* shell);

}  // namespace shell
