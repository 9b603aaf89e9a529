#pragma once
// Events of the audio layers (a capture device opened, a buffer filled, the device
// closed) happen on the sound server's thread but must run on the program's main
// thread, as every recorder handler touches windows and files there. The layers hand
// each event to PostToMainThread. The program installs a poster that queues the task
// into its event loop; without one, tasks wait in a built-in queue that a program
// without an event loop (a test) runs with RunPostedTasks.
#include <functional>

namespace orvane::platform {

using MainThreadTask = std::function<void()>;
using MainThreadPoster = std::function<void(MainThreadTask)>;

// Installs the poster; it must be callable from any thread and keep the order of the
// tasks. nullptr returns to the built-in queue.
void SetMainThreadPoster(MainThreadPoster poster);

// Hands the task to the poster (or the built-in queue). Callable from any thread.
void PostToMainThread(MainThreadTask task);

// Runs the tasks waiting in the built-in queue, including those they post themselves;
// answers how many ran. Main thread only.
int RunPostedTasks();

// Waits up to timeout_ms for a task in the built-in queue, then runs RunPostedTasks.
int WaitAndRunPostedTasks(int timeout_ms);

}  // namespace orvane::platform
