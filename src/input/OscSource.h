#pragma once
// The source "OSC": Open Sound Control messages over UDP, from phone and
// face-tracking apps or a show controller. Messages come on the receiver's
// thread, wait in a bounded queue and are delivered in the frame's event step,
// in the order they came. Bindings:
//   "/some/address"   runs when a message with that address arrives
//   apply             runs after each /VMC/Ext/Blend/Apply
// The built-in `osc` reads an address's last first number, or, as
// "blend:NAME", the blend-shape value last applied under that name (the VMC
// protocol: /VMC/Ext/Blend/Val NAME VALUE ..., then /VMC/Ext/Blend/Apply).
// Off at start; enabling listens on the port (9000 unless changed), on the
// local machine only unless allNetworks is set.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/FunctionProvider.h"
#include "input/EventSource.h"
#include "platform/OscReceiver.h"

class OscSource : public EventSource, public FunctionProvider {
  public:
    static constexpr int kMaxBindings = 1024;
    static constexpr size_t kQueueCapacity = 65536;
    // Addresses and blend-shape names remembered; later ones are not kept.
    static constexpr int kMaxValues = 1024;
    static constexpr int kDefaultPort = 9000;

    struct Message {
        uint64_t sequence = 0;
        platform::OscMessage osc;
    };

    // The receiving thread ends before the queue it writes into goes.
    ~OscSource() { receiver_.close(); }

    int enable(int flag) override;
    int shutDown() override;
    int hasInfoPanel() override { return 1; }
    int clearBindings() override {
        count_ = 0;
        return 0;
    }
    const char* name() const override { return "OSC"; }
    int bind(int number, const char* eventText, Script* script, int startIndex) override;

    // Any thread: queues one decoded message. -1 when refused (source off,
    // queue full: counted as dropped).
    int receive(const platform::OscMessage& message);
    void takeQueued(std::vector<Message>* out);
    long dropped() const;
    long received() const;

    // Main thread: one message takes effect (the values it carries are kept;
    // when enabled, matching bindings run). Live and replayed messages come here.
    int raiseOsc(const platform::OscMessage& message);

    // Texts ended inside their arrays, numbers finite, the count in range.
    static void sanitize(platform::OscMessage* message);

    // `osc(any, "/address" | "blend:NAME")`: a FLOAT, 0.0 when nothing came.
    int tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) override;

    // Where to listen. A change takes effect at the next enable (or at once
    // through relisten while enabled).
    int port = kDefaultPort;
    bool allNetworks = false;
    // Closes and opens again with the current settings when enabled; -1 when
    // listening failed (listenError() says why).
    int relisten();
    bool listening() const { return receiver_.isOpen(); }
    int listeningPort() const { return receiver_.port(); }
    const std::string& listenError() const { return receiver_.error(); }
    // In fed mode (tests) enabling opens no socket.
    void setFedInput(bool fed) { fed_ = fed; }

    void (*recordHook)(void* context, const platform::OscMessage& message) = nullptr;
    void* recordContext = nullptr;

    // The value kept for an address, or for a blend shape; 0.0 when none.
    float addressValue(const char* address) const;
    float blendValue(const char* name) const;
    int bindingCount() const { return count_; }

  private:
    struct Binding {
        int apply; // 1: after a blend-shape apply; 0: an address
        std::string address;
        EventHandler handler;
    };
    struct Value {
        std::string name;
        float value;
    };
    static float* findValue(std::vector<Value>& table, const char* name, bool add);
    std::vector<Binding> bindings_;
    int count_ = 0;
    std::vector<Value> addressValues_;
    std::vector<Value> pendingBlend_; // received, not yet applied
    std::vector<Value> appliedBlend_;
    bool fed_ = false;
    platform::OscReceiver receiver_;

    mutable std::mutex queueLock_;
    std::vector<Message> queue_;
    long dropped_ = 0;
    long received_ = 0;
};
