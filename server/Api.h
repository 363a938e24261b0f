#pragma once
// The service's HTTP answers (docs/online.md): a run submitted, its verdict, its replay, the
// leaderboards, the short link to watch a run, and the site. Every body, header and parameter has a
// bound; anything a client sends that is wrong gets a 4xx with {"error": words}, never a 500. It never
// judges a run itself (the verifier pool does) and never keeps a token, only its hash.
#include <memory>
#include <string>

#include "server/RateLimit.h"
#include "server/RunStore.h"
#include "server/Site.h"
#include "server/Verifier.h"

namespace httplib {
class Server;
}

namespace srv {

struct ApiOptions {
    std::size_t queue = 256;        // runs pending at most; past it a submission is a 503
    double perAddress = 20, addressBurst = 60;  // requests a second, and at once, per address
    double perToken = 1, tokenBurst = 10;       // submissions a second, and at once, per token
    std::string site;               // the web build's folder, or "" for none
};

class Api {
public:
    Api(RunStore& store, VerifierPool& pool, ApiOptions options);
    ~Api();
    // Binds `host`:`port` (0: a free one) and returns the port, or -1.
    int bind(const std::string& host, int port, int threads);
    // Serves until stop().
    void listen();
    void stop();

private:
    void routes();
    // The steps of routes(): the limit of each address, then the routes in their order.
    void limitEachAddress();
    void submitRoute();
    void runRoutes();
    void boardRoutes();
    void shortLinkRoute();
    void siteRoute();
    RunStore& store_;
    VerifierPool& pool_;
    ApiOptions options_;
    RateLimit byAddress_, byToken_;
    std::unique_ptr<Site> site_;
    std::unique_ptr<httplib::Server> http_;
};

}  // namespace srv
