#pragma once
// One TLS exchange on a loopback port with the build's test certificate,
// answered with raw bytes and then closed: with the TLS close-down, or
// (clean = false) by dropping the connection without it, as a server cut off
// mid-answer would. Given several answers, it takes one connection for each, in turn.
// A held answer is never finished: the connection stays open, the rest of the
// answer unsent, until the client closes it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.hpp"

namespace vaxel::testing {

struct TlsAnswer {
    std::string bytes;
    bool clean = true;
    bool held = false;
};

class OneShotTlsServer {
public:
    OneShotTlsServer(std::string answer, bool clean) : OneShotTlsServer({TlsAnswer{std::move(answer), clean}}) {}
    explicit OneShotTlsServer(std::vector<TlsAnswer> answers) {
        const std::string dir = VAXEL_TEST_CA_DIR;
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx_, (dir + "/server.pem").c_str());
        SSL_CTX_use_PrivateKey_file(ctx_, (dir + "/server.key").c_str(), SSL_FILETYPE_PEM);
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
        listen(listener_, 1);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, answers = std::move(answers)] {
            for (const auto& answer : answers) serve(answer);
        });
    }
    ~OneShotTlsServer() {
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(ctx_);
    }
    OneShotTlsServer(const OneShotTlsServer&) = delete;
    OneShotTlsServer& operator=(const OneShotTlsServer&) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

    // Whether a held answer's bytes have reached the client's side of the
    // connection (they wait in no send queue), within `limit`.
    bool held_answer_delivered(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!delivered_) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    void serve(const TlsAnswer& answer) {
        const int fd = accept(listener_, nullptr, nullptr);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            char request[4096];
            SSL_read(ssl, request, sizeof request);
            SSL_write(ssl, answer.bytes.data(), static_cast<int>(answer.bytes.size()));
            if (answer.held) hold(ssl, fd);
            if (answer.clean) SSL_shutdown(ssl);
        }
        ::close(fd);
        SSL_free(ssl);
    }

    // Once the client's side has acknowledged every byte sent, says so; then
    // reads on until the client closes the connection.
    void hold(SSL* ssl, int fd) {
        int unsent = 1;
        while (ioctl(fd, TIOCOUTQ, &unsent) == 0 && unsent > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delivered_ = true;
        char rest[4096];
        while (SSL_read(ssl, rest, sizeof rest) > 0) {
        }
    }

    std::atomic<bool> delivered_ = false;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace vaxel::testing
