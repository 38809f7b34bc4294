// The locks that keep two batches from writing one manifest at once. Each
// manifest has its lock file beside it (manifest.jsonl -> .manifest.jsonl.lock)
// that a run holds exclusively (flock) from before it reads or empties the
// manifest until it ends; the file says who holds it, "PID HOST" and a
// newline, so that a second run can name the one that is running (emptied
// again as the run ends). Every
// run also holds the folder's lock (.tavro-batch.lock) shared: a run that
// finds it free of others may remove the temporaries (.tavro-*.part) that
// killed workers of earlier runs left, since no statement of another batch
// is being written there. The kernel drops both locks with the process,
// however it ends. One instance per process.
#pragma once

#include <string>

namespace tavro::batch {

class BatchLock {
public:
    BatchLock() = default;
    ~BatchLock();
    BatchLock(const BatchLock&) = delete;
    BatchLock& operator=(const BatchLock&) = delete;

    // Takes the lock of the manifest manifestName in the folder out, and the
    // folder's lock shared; never waits. False with error naming the batch
    // that holds it, or why the lock file cannot be made.
    bool acquire(const std::string& out, const std::string& manifestName, std::string& error);
    // Removes the temporaries left in the folder when no other batch works
    // there (the folder's lock can be had exclusively for a moment); the
    // number removed, 0 when another batch is running.
    int removeTemporaries();

private:
    std::string m_out;
    int m_manifestFd = -1;
    bool m_held = false; // the manifest's lock is ours
    int m_folderFd = -1;
};

// The lock file of a manifest: its name behind a dot, with ".lock".
std::string lockFileName(const std::string& manifestName);

} // namespace tavro::batch
