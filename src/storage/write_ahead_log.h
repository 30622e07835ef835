#pragma once
// Whether the write-ahead log beside a database file ("<file>-wal") is that file's own.
//
// The engine merges whatever log lies beside a file into it: a log left by a program
// that was ended while another file (a restored backup) had been put at its path would
// damage that file for good. The log names no file, so only what its frames show can be
// weighed against the file, read as the engine's recovery reads them (the header and its
// checksum, then every frame with the header's salts and a valid running checksum, up to
// the last commit frame):
//  - frames of another page size than the file's are never its own;
//  - a log with changes beside no file at all belongs to no file that is made there;
//  - each version of page 1 carries the file's change counter (header offset 24), which
//    a writer sets to one more than the counter it read last, so it never goes down.
//    The file holds page 1 as it was when the log was begun, or as one of the log's own
//    versions that a checkpoint copied back: its counter lies between the first page-1
//    frame's counter less one and the last one's. A file whose counter lies outside
//    is older (a backup from before the log began) or newer than the log.
// A backup taken after the log began, or one whose page 1 has not changed since, cannot
// be told apart; neither can a log holding no page 1.

#include <string>

enum class LogOwnership {
  None,     // no log, or none holding a committed change: nothing would be merged
  Own,      // a log the file may take (or one that cannot be judged: a file that is
            // no database, a log another connection rewrites while it is read)
  Foreign,  // a log that is not the file's own
};

// Reads the log and the file's header only; writes nothing.
LogOwnership CheckLogOwnership(const std::string& databasePath);
