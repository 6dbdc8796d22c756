#pragma once
// Escape in the loader ends the process at once, also while a job runs. Both
// toolkits end it the same way: the standard streams are flushed, then the
// process ends without running exit handlers or static destructors, since a
// worker may still be using the link's state or the virtual scanner that
// those would destroy. The dialog is not closed and no summary is written.
[[noreturn]] void EndProcessNow(int exitCode);
