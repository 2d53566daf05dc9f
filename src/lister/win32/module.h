// The lister window layer's part of the module's start-up and shutdown. Declared without OS
// types, so the module entry needs no OS header.
#pragma once

namespace corvina::lister::win32 {

// At process attach: registers the container class "CorvinaWindow" for the module's instance
// and loads the hand and arrow cursors.
void OnModuleLoad(void* instance);
// A thread of the process ends (the loader's thread detach): the lister windows it made go with
// their state, which the system would not release.
void OnThreadDetach();
// At unload by FreeLibrary: unregisters the class. At process exit nothing is done: other
// threads are gone, and the system reclaims the class and the windows with the process.
void OnModuleUnload(bool processExit);

}  // namespace corvina::lister::win32
