#include "sandbox/sandbox.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "process/wait.h"
#include "sandbox/change_applier.h"
#include "sandbox/output_relay.h"
#include "sandbox/sandbox_start.h"

namespace glimmo::sandbox {

int runSandboxed(const SandboxRequest& request) {
    // Written to pipes whose reader may be gone: the writes fail instead.
    signal(SIGPIPE, SIG_IGN);
    const std::unique_ptr<StartedSandbox> sandbox = StartedSandbox::start(request, -1);
    // The archive goes in while the output comes out, so that neither side
    // waits for the other.
    std::thread feeder(
        [&sandbox, in = std::move(sandbox->archiveIn)] { sandbox->copy().writeArchive(in.get()); });
    RelayedPipe out = relayedPipe(sandbox->output.get(), STDOUT_FILENO, 0);
    RelayedPipe errors = relayedPipe(sandbox->errors.get(), STDERR_FILENO, 0);
    RelayedPipe status = relayedPipe(sandbox->status.get(), -1, kMaxStatusBytes);
    // The changes are applied while they come, with a bounded buffer.
    ChangeApplier applier(sandbox->copy(), sayOnStandardError);
    RelayedPipe changes = consumedPipe(
        sandbox->changes, [&applier](std::string_view bytes) { return applier.take(bytes); });
    relayUntilClosed({&out, &errors, &status, &changes});
    const int waitStatus = process::wait(sandbox->bubblewrap());
    feeder.join();
    // Without it, bubblewrap failed before anything ran.
    if (!bubblewrapSetUp(status.kept)) {
        refuse("bubblewrap could not set it up (see its message above)");
    }
    applier.finish();
    return process::shellStatus(waitStatus);
}

}  // namespace glimmo::sandbox
