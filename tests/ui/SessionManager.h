// SPDX-License-Identifier: MIT
#pragma once

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

// The part of an X session manager that asks its client to save, as a desktop does at logout.
class SessionManager {
 public:
  // When either call fails, localListener_ stays null and address_ empty, so AwaitClient returns
  // false at once. The constructor itself reports nothing.
  SessionManager() {
    // A client that goes away ends its connection, not this process.
    previousIoErrorHandler_ = IceSetIOErrorHandler([](IceConn) {});
    std::array<char, 256> error{};
    if (SmsInitialize("parvion-tests", "1", &SessionManager::NewClient, this, &SessionManager::AnyHost,
                      error.size(), error.data()) == 0 ||
        IceListenForConnections(&listenerCount_, &listeners_, error.size(), error.data()) == 0) {
      return;
    }
    for (int i = 0; i < listenerCount_; ++i) {
      // libICE asks this when a connection is set up, while the AnyHost given to SmsInitialize
      // answers for the session protocol opened on top of it.
      IceSetHostBasedAuthProc(listeners_[i], &SessionManager::AnyHost);
      // The string is allocated by libICE and owned by the caller, hence the deleter that calls
      // free.
      std::unique_ptr<char, decltype(&free)> address(IceGetListenConnectionString(listeners_[i]), &free);
      // Only the local socket is offered to the program.
      if (std::string_view(address.get()).starts_with("local/")) {
        localListener_ = listeners_[i];
        address_ = address.get();
      }
    }
  }
  // The order matters: the session protocol's state goes before the connection that carries it,
  // and the error handler is put back last, so that a client already gone cannot end the process
  // during the teardown.
  ~SessionManager() {
    if (client_ != nullptr) SmsCleanUp(client_);
    if (connection_ != nullptr) IceCloseConnection(connection_);
    if (listeners_ != nullptr) IceFreeListenObjs(listenerCount_, listeners_);
    IceSetIOErrorHandler(previousIoErrorHandler_);
  }
  // libSM holds this object's address as the callbacks' data, and the destructor frees the
  // handles, so a copy would release them twice.
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  // What the program finds in SESSION_MANAGER.
  const std::string& Address() const { return address_; }

  // Call this before RequestSave or Die, which use the client_ it waits for. Accepting only begins
  // the connection: the handshake runs inside ProcessUntil, where NewClient sets client_ and then
  // register_client sets registered_.
  bool AwaitClient() {
    if (localListener_ == nullptr) return false;
    pollfd listening{IceGetListenConnectionNumber(localListener_), POLLIN, 0};
    // Polling first keeps the accept from blocking for ever when no program connects; 0 means the
    // time ran out and -1 an error.
    if (::poll(&listening, 1, static_cast<int>(Patience.count())) != 1) return false;
    IceAcceptStatus status{};
    connection_ = IceAcceptConnection(localListener_, &status);
    if (connection_ == nullptr || status != IceAcceptSuccess) return false;
    return ProcessUntil([this] { return client_ != nullptr && registered_; });
  }

  // Asks the client to save its data, as at a logout, and waits until it says it is done.
  bool RequestSave() {
    // A save of both kinds, with shutdown True, no interaction with the user and no hurry.
    SmsSaveYourself(client_, SmSaveBoth, True, SmInteractStyleNone, False);
    return ProcessUntil([this] { return saveDone_; });
  }

  // Ends the client, as the session's end does once every client has saved, and waits until it
  // has gone.
  bool Die() {
    SmsDie(client_);
    return ProcessUntil([this] { return gone_; });
  }

 private:
  static constexpr std::chrono::milliseconds Patience{60000};

  // Handles messages until the condition holds, the client goes or the time runs out. The deadline
  // covers the whole wait: after 20 seconds of messages, the next poll gets at most 40.
  template <typename Done>
  bool ProcessUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{IceConnectionNumber(connection_), POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1) return false;
      const IceProcessMessagesStatus status = IceProcessMessages(connection_, nullptr, nullptr);
      gone_ = status != IceProcessMessagesSuccess;
      // A lost connection ends every wait, but it is success only for Die, or where the awaited
      // flag was set before the loss.
      if (gone_) return done();
    }
    return true;
  }

  static Bool AnyHost(char* /*host*/) { return True; }

  // libSM calls this from IceProcessMessages when a client opens the session protocol. Each bit in
  // the mask needs its callback filled in below, and the nonzero return accepts the client.
  static Status NewClient(SmsConn client, SmPointer self, unsigned long* mask, SmsCallbacks* callbacks,
                          char** /*failureReason*/) {
    auto* manager = static_cast<SessionManager*>(self);
    manager->client_ = client;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {[](SmsConn conn, SmPointer data, char* previousId) -> Status {
                                    // The callback owns the previous ID, null for a client that
                                    // has none; a new ID is issued either way.
                                    free(previousId);
                                    static_cast<SessionManager*>(data)->registered_ = true;
                                    std::unique_ptr<char, decltype(&free)> id(SmsGenerateClientID(conn),
                                                                              &free);
                                    return SmsRegisterClientReply(conn, id.get());
                                  },
                                  self};
    callbacks->interact_request = {[](SmsConn, SmPointer, int) {}, self};
    callbacks->interact_done = {[](SmsConn, SmPointer, Bool) {}, self};
    callbacks->save_yourself_request = {[](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, self};
    // With a single client there are no others to wait for, so phase two is granted at once.
    callbacks->save_yourself_phase2_request = {[](SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); },
                                               self};
    // The client's success flag is not looked at: the wait ends for a failed save too.
    callbacks->save_yourself_done = {
        [](SmsConn, SmPointer data, Bool) { static_cast<SessionManager*>(data)->saveDone_ = true; }, self};
    callbacks->close_connection = {
        [](SmsConn, SmPointer, int count, char** reasons) { SmFreeReasons(count, reasons); }, self};
    // The properties and their array belong to the callback, which keeps none of them.
    callbacks->set_properties = {[](SmsConn, SmPointer, int count, SmProp** properties) {
                                   for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
                                   free(properties);
                                 },
                                 self};
    callbacks->delete_properties = {[](SmsConn, SmPointer, int count, char** names) {
                                      for (int i = 0; i < count; ++i) free(names[i]);
                                      free(names);
                                    },
                                    self};
    // An empty reply, so that a client waiting for its properties is not left hanging.
    callbacks->get_properties = {[](SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); },
                                 self};
    return 1;
  }

  int listenerCount_ = 0;
  IceListenObj* listeners_ = nullptr;
  IceListenObj localListener_ = nullptr;
  std::string address_;
  IceConn connection_ = nullptr;
  SmsConn client_ = nullptr;
  // The callbacks set these flags inside IceProcessMessages, on the thread that waits in
  // ProcessUntil, so they need no lock.
  bool registered_ = false;
  bool saveDone_ = false;
  bool gone_ = false;
  IceIOErrorHandler previousIoErrorHandler_ = nullptr;
};
