#pragma once
// OSC over UDP: a receiver that listens on one port on its own thread and
// hands every message of every datagram (plain or in bundles) to a sink, and
// the decoder it uses, which tests and the fuzzer call directly. Messages are
// cut down to what a performance reads: the address, the first text argument
// and the first few numeric arguments.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace platform {

struct OscMessage {
    static constexpr int kAddressSize = 128; // up to 127 characters
    static constexpr int kTextSize = 64;     // up to 63 characters
    static constexpr int kMaxNumbers = 4;
    char address[kAddressSize] = "";
    char text[kTextSize] = ""; // the first text argument, "" when none
    int numberCount = 0;       // numeric arguments kept, in order
    float numbers[kMaxNumbers] = {};
};

// Called once per decoded message, on the decoding thread.
using OscSink = void (*)(void* context, const OscMessage& message);

// Decodes one datagram: a message, or a bundle whose elements (nested at most
// a few levels) are messages or bundles. Malformed parts are dropped; the
// rest is delivered. Returns the number of messages handed to sink.
int decodeOscPacket(const void* data, size_t size, OscSink sink, void* context);

class OscReceiver {
  public:
    OscReceiver() = default;
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;
    ~OscReceiver() { close(); }

    // Listens on UDP port (0: any free port) of the loopback address, or of
    // every network when allNetworks is set. false, with error() saying why,
    // when the port cannot be had.
    bool open(int port, bool allNetworks, OscSink sink, void* context);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The port actually listened on (useful after asking for 0).
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // Datagrams that were not OSC at all.
    long malformed() const { return malformed_.load(); }

  private:
    void run();
    int fd_ = -1;
    int port_ = 0;
    std::string error_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> malformed_{0};
    OscSink sink_ = nullptr;
    void* context_ = nullptr;
};

} // namespace platform
