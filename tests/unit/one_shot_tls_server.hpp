#pragma once
// One TLS exchange on a loopback port with the build's test certificate,
// answered with raw bytes and then closed: with the TLS close-down, or
// (clean = false) by dropping the connection without it, as a server cut off
// mid-answer would. Given several answers, it takes one connection for each, in turn.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.hpp"

namespace vaxel::testing {

struct TlsAnswer {
    std::string bytes;
    bool clean = true;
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

private:
    void serve(const TlsAnswer& answer) {
        const int fd = accept(listener_, nullptr, nullptr);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            char request[4096];
            SSL_read(ssl, request, sizeof request);
            SSL_write(ssl, answer.bytes.data(), static_cast<int>(answer.bytes.size()));
            if (answer.clean) SSL_shutdown(ssl);
        }
        ::close(fd);
        SSL_free(ssl);
    }

    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace vaxel::testing
