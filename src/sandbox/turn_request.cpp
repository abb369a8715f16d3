/*
 * Reads a turn's request off a connection in the order the client writes it: the fixed header with
 * its descriptors, then the command and the two names, whose lengths the header gives.
 * receiveHeader checks every length against its bound before receiveRequest sizes a string by it.
 * The input file's bytes are left on the connection, for the caller to read next.
 */
#include "sandbox/turn_request.h"

#include <string>

#include "process/all_bytes.h"
#include "sandbox/descriptor_message.h"

namespace glimmo::sandbox {

namespace {

// A name of the working directory itself: one component, not "." or "..".
bool isPlainName(const std::string& name) {
    // The length 2 puts the NUL byte into the searched set: a name holding one would be cut short
    // there once passed on as a C string.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// The request's fixed part and its descriptors; false when the client sent
// anything else.
bool receiveHeader(int connection, glimmo_turn_request& header, TurnRequest& request) {
    ReceivedMessage received =
        receiveWithDescriptors(connection, &header, sizeof header, GLIMMO_TURN_DESCRIPTORS);
    for (std::size_t i = 0; i < received.descriptors.size(); ++i) {
        request.streams[i] = std::move(received.descriptors[i]);
    }
    // The first receive may bring only part of the header: if 10 of its 24 bytes came, the other
    // 14 are read behind them.
    if (received.count <= 0 || received.truncated ||
        !process::readExactly(connection, reinterpret_cast<char*>(&header) + received.count,
                              sizeof header - static_cast<std::size_t>(received.count))) {
        return false;
    }
    for (const auto& stream : request.streams) {
        if (!stream.valid()) {
            return false;
        }
    }
    return header.magic == GLIMMO_TURN_REQUEST_MAGIC &&
           header.command_length <= GLIMMO_TURN_MAX_COMMAND &&
           header.input_name_length <= GLIMMO_TURN_MAX_NAME &&
           header.output_name_length <= GLIMMO_TURN_MAX_NAME &&
           (header.input_size == GLIMMO_TURN_NO_FILE || header.input_size <= GLIMMO_TURN_MAX_INPUT);
}

}  // namespace

std::optional<TurnRequest> receiveRequest(int connection) {
    TurnRequest request;
    glimmo_turn_request header{};
    if (!receiveHeader(connection, header, request)) {
        return std::nullopt;
    }
    request.command.resize(header.command_length);
    request.inputName.resize(header.input_name_length);
    request.outputName.resize(header.output_name_length);
    request.inputSize = header.input_size;
    for (std::string* text : {&request.command, &request.inputName, &request.outputName}) {
        if (!process::readExactly(connection, text->data(), text->size())) {
            return std::nullopt;
        }
    }
    // A name of length 0 passes the header's bounds and is refused here.
    if (!isPlainName(request.inputName) || !isPlainName(request.outputName)) {
        return std::nullopt;
    }
    return request;
}

}  // namespace glimmo::sandbox
