// Both ends of the per-game sandbox's turn channel reading what the other end
// sent, as arbitrary bytes:
//
// - the server reads a request off a connection, its fixed part sent with
//   none, some or all of the three descriptors, the rest in pieces. It takes
//   exactly the requests that a plain reading of the layout takes (every
//   length within its bound, the file names single components), with the
//   same command and names, never waits past the connection's end, and keeps
//   no descriptor of a request it refuses;
// - the client reads the server's answer: it takes exactly the answers whose
//   reply has the magic, a status a shell shows and a line of the size it
//   gives, and the line is what follows the reply.
//
// Input layout: 1 byte  bit 0: the bytes are an answer for the client, else a
//                       request for the server; bits 1-2: how many
//                       descriptors go with the request's first piece (0 to
//                       3); bits 3-7: the size of its pieces after the first;
//               the rest: the bytes.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/fuzz_check.h"
#include "sandbox/descriptor_message.h"
#include "sandbox/turn_channel.h"
#include "sandbox/turn_request.h"

namespace {

using glimmo::fuzz::printable;

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

struct ModelRequest {
    std::string command;
    std::string inputName;
    std::string outputName;
    std::uint64_t inputSize;
};

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The request as the layout reads: the fixed part, then the three texts.
std::optional<ModelRequest> modelRequest(std::string_view bytes, int descriptors) {
    glimmo_turn_request header{};
    if (descriptors != GLIMMO_TURN_DESCRIPTORS || bytes.size() < sizeof header) {
        return std::nullopt;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    bytes.remove_prefix(sizeof header);
    if (header.magic != GLIMMO_TURN_REQUEST_MAGIC ||
        header.command_length > GLIMMO_TURN_MAX_COMMAND ||
        header.input_name_length > GLIMMO_TURN_MAX_NAME ||
        header.output_name_length > GLIMMO_TURN_MAX_NAME ||
        (header.input_size != GLIMMO_TURN_NO_FILE && header.input_size > GLIMMO_TURN_MAX_INPUT)) {
        return std::nullopt;
    }
    ModelRequest request{"", "", "", header.input_size};
    for (auto [text, length] : {std::pair{&request.command, header.command_length},
                                std::pair{&request.inputName, header.input_name_length},
                                std::pair{&request.outputName, header.output_name_length}}) {
        if (bytes.size() < length) {
            return std::nullopt;
        }
        *text = std::string(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    if (!isPlainName(request.inputName) || !isPlainName(request.outputName)) {
        return std::nullopt;
    }
    return request;
}

// Sends the request in pieces, as the client would if it were anyone; stops
// when the server has closed its end.
void sendRequest(int to, std::string_view bytes, int descriptors, std::size_t piece) {
    int streams[3];
    for (int& stream : streams) {
        stream = open("/dev/null", O_RDWR | O_CLOEXEC);
    }
    // The first piece: the fixed part's size or what there is, with the
    // descriptors; the others after it.
    const std::size_t first = std::min(bytes.size(), sizeof(glimmo_turn_request));
    bool sending =
        first == 0 || glimmo::sandbox::sendWithDescriptors(to, bytes.data(), first, streams,
                                                           static_cast<std::size_t>(descriptors)) ==
                          static_cast<ssize_t>(first);
    for (int stream : streams) {
        close(stream);
    }
    for (std::size_t at = first; sending && at < bytes.size(); at += piece) {
        const std::size_t length = std::min(piece, bytes.size() - at);
        sending = send(to, bytes.data() + at, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    }
    close(to);
}

// The client's end: one thread for the whole run, handed one request at a
// time. A thread started for each input left some 180 bytes behind in the
// sanitizers' books, which over a long run's millions of inputs came near its
// memory limit.
class Client {
public:
    Client() : thread_([this] { serve(); }) { thread_.detach(); }

    void send(int to, std::string_view bytes, int descriptors, std::size_t piece) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job_ = Job{to, bytes, descriptors, piece};
            ++posted_;
        }
        changed_.notify_all();
    }

    // Until the request handed over is sent and the client's end closed.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return sent_ == posted_; });
    }

private:
    struct Job {
        int to;
        std::string_view bytes;
        int descriptors;
        std::size_t piece;
    };

    [[noreturn]] void serve() {
        for (;;) {
            Job job{};
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return posted_ != sent_; });
                job = job_;
            }
            sendRequest(job.to, job.bytes, job.descriptors, job.piece);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ++sent_;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Job job_{};
    std::uint64_t posted_ = 0;
    std::uint64_t sent_ = 0;
    std::thread thread_;
};

// Made once and never ended: the run ends with its thread waiting.
Client& client() {
    static Client* const client = new Client;
    return *client;
}

void serverReads(std::string_view bytes, int descriptors, std::size_t piece) {
    int ends[2];
    GLIMMO_FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0,
                      "no socket pair");
    const std::size_t before = openDescriptors();
    client().send(ends[1], bytes, descriptors, piece);
    const std::optional<ModelRequest> expected = modelRequest(bytes, descriptors);
    {
        const auto request = glimmo::sandbox::receiveRequest(ends[0]);
        GLIMMO_FUZZ_CHECK(request.has_value() == expected.has_value(),
                          std::string(request ? "took" : "refused") + " the request " +
                              printable(std::string(bytes)) + " with " +
                              std::to_string(descriptors) + " descriptors");
        if (request) {
            GLIMMO_FUZZ_CHECK(request->command == expected->command &&
                                  request->inputName == expected->inputName &&
                                  request->outputName == expected->outputName &&
                                  request->inputSize == expected->inputSize,
                              "the request read otherwise: " + printable(std::string(bytes)));
            for (const auto& stream : request->streams) {
                GLIMMO_FUZZ_CHECK(stream.valid(), "a request without its stream");
            }
        }
    }
    close(ends[0]);
    client().wait();
    // Both ends of the pair were open when counted.
    GLIMMO_FUZZ_CHECK(openDescriptors() + 2 == before, "a descriptor of the request was kept");
}

void clientReads(std::string_view answer) {
    glimmo_turn_reply reply{};
    std::size_t lineSize = 0;
    const int read = glimmo_turn_read_answer(answer.data(), answer.size(), &reply, &lineSize);
    if (answer.size() < sizeof reply) {
        GLIMMO_FUZZ_CHECK(read == GLIMMO_TURN_UNANSWERED, "a short answer taken");
        return;
    }
    glimmo_turn_reply expected{};
    std::memcpy(&expected, answer.data(), sizeof expected);
    const std::size_t rest = answer.size() - sizeof expected;
    const bool whole =
        expected.magic == GLIMMO_TURN_REPLY_MAGIC && expected.status >= 0 &&
        expected.status <= 255 &&
        (expected.output_size == GLIMMO_TURN_NO_FILE || expected.output_size == rest);
    GLIMMO_FUZZ_CHECK(read == (whole ? GLIMMO_TURN_ANSWERED : GLIMMO_TURN_MISANSWERED),
                      "the answer " + printable(std::string(answer)) + " read otherwise");
    if (whole) {
        GLIMMO_FUZZ_CHECK(reply.status == expected.status &&
                              reply.output_size == expected.output_size && lineSize == rest,
                          "the reply read otherwise");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0) {
        clientReads(bytes);
    } else {
        serverReads(bytes, (data[0] >> 1) & 3, static_cast<std::size_t>(data[0] >> 3) + 1);
    }
    return 0;
}
