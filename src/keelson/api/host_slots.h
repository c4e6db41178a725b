// Turns for calls to one host: at most a few in flight at once, the rest
// waiting in order. The HTTP layer keeps its own queue beyond its six
// connections to a host, but a call held there looks sent, so its connect
// time-out would run while it never left the till; waiting here instead, a
// call is only handed to the HTTP layer once a connection is free for it.
//
//   HostTurn turn(hostSlots, origin);
//   co_await turn.taken();  // now one of the calls in flight
//   ... send, await the answer ...
//   turn.release();         // or leave it to the destructor
#pragma once

#include <QString>

#include <coroutine>
#include <list>
#include <map>
#include <utility>

class HostTurn;

class HostSlots {
 public:
  explicit HostSlots(int perHost) : _perHost(perHost) {}
  HostSlots(const HostSlots&) = delete;
  HostSlots& operator=(const HostSlots&) = delete;

  [[nodiscard]] int perHost() const { return _perHost; }
  [[nodiscard]] int inFlight(const QString& host) const {
    const auto found = _hosts.find(host);
    return found == _hosts.end() ? 0 : found->second.inFlight;
  }
  [[nodiscard]] int waiting(const QString& host) const {
    const auto found = _hosts.find(host);
    return found == _hosts.end() ? 0 : static_cast<int>(found->second.waiting.size());
  }

 private:
  friend class HostTurn;
  struct Host {
    int inFlight = 0;
    std::list<HostTurn*> waiting;
  };

  int _perHost;
  std::map<QString, Host> _hosts;
};

// One call's turn: awaiting `taken()` gives the call a slot, at once when one is
// free, else when an earlier call gives its slot up. A turn destroyed while it
// waits leaves the queue; one destroyed while it holds a slot gives it up.
class HostTurn {
 public:
  HostTurn(HostSlots& all, QString host) : _slots(all), _host(std::move(host)) {}
  HostTurn(const HostTurn&) = delete;
  HostTurn& operator=(const HostTurn&) = delete;
  ~HostTurn() {
    if (_waiting) _slots._hosts[_host].waiting.erase(_place);
    release();
  }

  // Awaits a slot: `co_await turn.taken();`.
  struct Taken {
    HostTurn* turn;
    bool await_ready() const { return turn->takeFree(); }
    void await_suspend(std::coroutine_handle<> handle) const { turn->queue(handle); }
    void await_resume() const noexcept {}
  };
  [[nodiscard]] Taken taken() { return Taken{this}; }

  // Gives the slot to the call that has waited longest (resuming it here), or frees it.
  void release() {
    if (!_holding) return;
    _holding = false;
    HostSlots::Host& host = _slots._hosts[_host];
    if (host.waiting.empty()) {
      --host.inFlight;
      return;
    }
    HostTurn* next = host.waiting.front();
    host.waiting.pop_front();
    next->_waiting = false;
    next->_holding = true;
    next->_handle.resume();
  }

 private:
  bool takeFree() {
    HostSlots::Host& host = _slots._hosts[_host];
    if (host.inFlight >= _slots._perHost) return false;
    ++host.inFlight;
    _holding = true;
    return true;
  }
  void queue(std::coroutine_handle<> handle) {
    _handle = handle;
    auto& waiting = _slots._hosts[_host].waiting;
    _place = waiting.insert(waiting.end(), this);
    _waiting = true;
  }

  HostSlots& _slots;
  QString _host;
  bool _holding = false;
  bool _waiting = false;
  std::list<HostTurn*>::iterator _place;
  std::coroutine_handle<> _handle;
};
