/*
 * Passes open descriptors across a Unix socket beside ordinary bytes, one message per call. Both
 * functions fill a msghdr with a single iovec and a control buffer sized by CMSG_SPACE. The
 * receiver takes ownership of each descriptor as it copies it out, while the sender's own
 * descriptors stay open.
 */
#include "sandbox/descriptor_message.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

namespace glimmo::sandbox {

ReceivedMessage receiveWithDescriptors(int from, void* bytes, std::size_t length,
                                       std::size_t maxDescriptors) {
    std::vector<char> control(CMSG_SPACE(sizeof(int) * maxDescriptors));
    iovec part{bytes, length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ReceivedMessage received;
    do {
        received.count = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    } while (received.count < 0 && errno == EINTR);
    received.truncated = (message.msg_flags & MSG_CTRUNC) != 0;
    const cmsghdr* header = received.count < 0 ? nullptr : CMSG_FIRSTHDR(&message);
    if (header != nullptr && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        // The length in the header counts the header itself, which CMSG_LEN(0) takes off again.
        // With a 16-byte header and 4-byte ints, three descriptors give 28 - 16 = 12 bytes, so 3.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int descriptor = -1;
            // Copied rather than read through an int pointer, as CMSG_DATA is not promised to be
            // aligned for one.
            std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            // The control space's alignment may fit one more than asked for:
            // such a descriptor is closed, as the kernel closes what does not fit.
            process::FileDescriptor owned(descriptor);
            if (received.descriptors.size() < maxDescriptors) {
                received.descriptors.push_back(std::move(owned));
            } else {
                received.truncated = true;
            }
        }
    }
    return received;
}

ssize_t sendWithDescriptors(int to, const void* bytes, std::size_t length, const int* descriptors,
                            std::size_t count) {
    std::vector<char> control(CMSG_SPACE(sizeof(int) * count));
    iovec part{const_cast<void*>(bytes), length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counted in the buffer; the receiver
    // derives its count from this length, so padding must not be in it.
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), descriptors, sizeof(int) * count);
    ssize_t sent = -1;
    do {
        // A stream socket may take fewer bytes than given, so callers compare the result with the
        // length.
        sent = sendmsg(to, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

}  // namespace glimmo::sandbox
