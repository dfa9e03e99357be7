#pragma once

#include <QString>
#include <memory>

namespace files {

class RemovedAtTermination;

// A folder of the program's own in the system's temporary folder, for copies that a task needs
// for a while: "<prefix>XXXXXX", readable by its owner only. It goes with the object, its files
// included, and also when a termination signal ends the program meanwhile (see
// removeOwnFilesAtTermination). While it exists it is locked, so that another run of the
// program sees that it is in use.
//
// Making one first removes what earlier runs that were killed left behind: the user's own
// folders of the same prefix (not links, not another user's) that are older than an hour and
// that no run holds, with their files.
class TemporaryFolder {
public:
    // Throws errors::Error ("Unable to make a temporary folder in ...: ...").
    explicit TemporaryFolder(const QString& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    int m_lock = -1;  // the folder, locked while it is in use
    std::unique_ptr<RemovedAtTermination> m_atTermination;
};

}  // namespace files
