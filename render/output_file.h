#pragma once
#include <span>
#include <string>

// Replaces the file at `path` (after symbolic links: the file they lead to) with `bytes`. They go
// to a new file in that file's folder, renamed over it only once complete and closed, so that a
// failure (a full disk, say) leaves the old file, and any link to it, as they were, and removes
// only the new file. A stop signal (SIGINT, SIGTERM, SIGHUP) that comes meanwhile removes the new
// file too, then ends the process by that signal. The replacement keeps the old file's
// permissions. A device or FIFO is written in place. Returns an empty string, or what went wrong
// (strerror's text).
std::string ReplaceFile(const std::string& path, std::span<const unsigned char> bytes);

// Writes all of `bytes` to the file descriptor: an empty string, or what went wrong.
std::string WriteAll(int fd, std::span<const unsigned char> bytes);
