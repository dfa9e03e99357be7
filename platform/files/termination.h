#pragma once

#include <QString>

// The program's own files of a task under way (a temporary file being written, a folder of
// copies) when the program is ended by a signal in the middle of it: an ordinary end
// (SIGTERM, SIGINT, SIGHUP) removes them before the program ends as the signal ends it. A
// kill that gives no chance (SIGKILL, a power cut) leaves them to the next run, which removes
// leftovers older than an hour.
namespace files {

// Makes the termination signals remove what is registered below before they end the program.
// Once, in the program block; a signal whose handling is already set (ignored by nohup, a
// handler of someone else's) is left as it is.
void removeOwnFilesAtTermination();

// For as long as the object lives, a termination signal removes the files directly in folder
// whose names begin with prefix (a temporary file and one that a library writes beside it
// under a longer name), or, with an empty prefix, every file in folder and then the folder
// itself. Nothing is registered when the path is too long or when too many registrations are
// alive at once; what stays behind then is a leftover for a later run.
class RemovedAtTermination {
public:
    RemovedAtTermination(const QString& folder, const QString& prefix);
    ~RemovedAtTermination();
    RemovedAtTermination(const RemovedAtTermination&) = delete;
    RemovedAtTermination& operator=(const RemovedAtTermination&) = delete;

private:
    int m_slot = -1;
};

}  // namespace files
