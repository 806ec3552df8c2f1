// Program starts that hand the new process only the handles it needs.
#pragma once
#include <windows.h>

#include <string>

namespace win32 {

// Creates the process with `in`, `out` and `err` as its standard streams and
// lets it inherit those handles and no other handle of ours. Anything else we
// hold open (a pipe a front end reads our output from, a lock, an archive) then
// closes when we exit, whatever the started program does. Null handles are left
// out. `commandLine` may be changed by the system, as CreateProcessW does.
// Returns FALSE with the system's last error set when the start fails.
BOOL CreateProcessWithStdHandles(const std::wstring& program, std::wstring& commandLine, HANDLE in, HANDLE out,
                                 HANDLE err, PROCESS_INFORMATION& info);

// The null device, opened inheritable for reading and writing.
HANDLE OpenNullDevice();

}  // namespace win32
