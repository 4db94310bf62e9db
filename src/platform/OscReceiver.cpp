#include "platform/OscReceiver.h"

#include <arpa/inet.h>
#include <lo/lo_lowlevel.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr int kMaxBundleDepth = 4;
// The largest datagram UDP carries.
constexpr size_t kMaxDatagram = 65536;

void copyBounded(char* out, size_t size, const char* in, size_t inLength) {
    size_t n = inLength < size - 1 ? inLength : size - 1;
    std::memcpy(out, in, n);
    out[n] = '\0';
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// One message: liblo checks and decodes it; we keep the parts we read.
int decodeMessage(const unsigned char* data, size_t size, OscSink sink, void* context) {
    if (size == 0 || data[0] != '/') return 0;
    // liblo reads the buffer in place and may not be handed a const one.
    std::vector<unsigned char> copy(data, data + size);
    int result = 0;
    lo_message m = lo_message_deserialise(copy.data(), copy.size(), &result);
    if (!m) return 0;
    OscMessage out;
    // The address is the packet's first string; liblo has checked that it
    // ends inside the packet.
    const char* address = reinterpret_cast<const char*>(copy.data());
    copyBounded(out.address, sizeof out.address, address, strnlen(address, copy.size()));
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    const int argc = lo_message_get_argc(m);
    bool haveText = false;
    for (int i = 0; i < argc && types && types[i]; ++i) {
        const lo_type type = static_cast<lo_type>(types[i]);
        if (!argv || !argv[i]) continue;
        if (lo_is_numerical_type(type)) {
            if (out.numberCount < OscMessage::kMaxNumbers)
                out.numbers[out.numberCount++] = static_cast<float>(lo_hires_val(type, argv[i]));
        } else if (!haveText && (type == LO_STRING || type == LO_SYMBOL)) {
            // The text starts where the argument does. liblo aligns arguments
            // to 4 bytes only, so the 8-byte union is not read through.
            const char* s = reinterpret_cast<const char*>(argv[i]);
            copyBounded(out.text, sizeof out.text, s, std::strlen(s));
            haveText = true;
        } else if (type == LO_TRUE || type == LO_FALSE) {
            if (out.numberCount < OscMessage::kMaxNumbers)
                out.numbers[out.numberCount++] = type == LO_TRUE ? 1.0f : 0.0f;
        }
    }
    lo_message_free(m);
    if (sink) sink(context, out);
    return 1;
}

int decodeElement(const unsigned char* data, size_t size, OscSink sink, void* context, int depth) {
    static const char kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
    if (size >= 16 && std::memcmp(data, kBundle, 8) == 0) {
        if (depth >= kMaxBundleDepth) return 0;
        // "#bundle", a time tag, then elements of a 32-bit size and content.
        // Time tags are not honoured: everything is delivered on arrival.
        int delivered = 0;
        size_t at = 16;
        while (at + 4 <= size) {
            const uint32_t length = readBigEndian32(data + at);
            at += 4;
            if (length == 0 || length % 4 != 0 || length > size - at) break;
            delivered += decodeElement(data + at, length, sink, context, depth + 1);
            at += length;
        }
        return delivered;
    }
    return decodeMessage(data, size, sink, context);
}

} // namespace

int decodeOscPacket(const void* data, size_t size, OscSink sink, void* context) {
    if (!data || size == 0 || size > kMaxDatagram) return 0;
    return decodeElement(static_cast<const unsigned char*>(data), size, sink, context, 0);
}

bool OscReceiver::open(int port, bool allNetworks, OscSink sink, void* context) {
    close();
    error_.clear();
    if (port < 0 || port > 65535) {
        error_ = "no such port";
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(allNetworks ? INADDR_ANY : INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A bigger receive buffer carries a burst over a slow frame.
    int buffer = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    fd_ = fd;
    sink_ = sink;
    context_ = context;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void OscReceiver::close() {
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void OscReceiver::run() {
    std::vector<unsigned char> buffer(kMaxDatagram);
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // A short wait, so that closing never waits long for the thread.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n <= 0) continue;
        if (decodeOscPacket(buffer.data(), static_cast<size_t>(n), sink_, context_) == 0) ++malformed_;
    }
}

} // namespace platform
