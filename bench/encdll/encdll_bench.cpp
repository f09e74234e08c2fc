// Listing 1,000 parameters decrypts three fields each (name, value, type).
// Measures that listing with the encryption library loaded per call and with
// the library kept loaded (checked for replacement at every call), in one run.
#include "params/EncDLL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Record {
    std::string name, value, type;
};

// Times one full listing of three DecryptField calls per record. The summed plaintext lengths are
// used only to report a run in which every decryption came back empty; such a run is still timed
// and returned.
double listSeconds(const std::vector<Record>& records, const std::string& owner)
{
    const auto start = std::chrono::steady_clock::now();
    size_t total = 0;
    for (const auto& r : records) {
        total += quillo::DecryptField(owner, r.name).size();
        total += quillo::DecryptField(owner, r.value).size();
        total += quillo::DecryptField(owner, r.type).size();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (total == 0)
        std::fprintf(stderr, "decryption produced nothing: is libqilo32.so beside the program?\n");
    return took.count();
}

// Returns the fastest of runs listings, which takes out one-off costs; with runs of 0 it returns
// the starting 1e9 seconds.
double best(int runs, const std::vector<Record>& records, const std::string& owner)
{
    double t = 1e9;
    for (int i = 0; i < runs; ++i)
        t = std::min(t, listSeconds(records, owner));
    return t;
}

} // namespace

int main()
{
    const std::string owner = "ALICE";
    std::vector<Record> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back({quillo::EncryptField(owner, "PARAM_" + std::to_string(i)),
                           quillo::EncryptField(owner, "value number " + std::to_string(i * 7919)),
                           quillo::EncryptField(owner, i % 3 ? "NOT_A_PW" : "PASSWORD")});
    // An empty first encrypted name is taken as the library being unavailable, and the run stops
    // before anything is timed.
    if (records.front().name.empty()) {
        std::fprintf(stderr, "libqilo32.so not found\n");
        return 1;
    }

    // Both settings are measured on the same records in one process. A ratio below 1 means keeping
    // the library loaded was faster; for example, 2 ms kept against 10 ms per call prints 0.200.
    quillo::SetLibraryCaching(false);
    const double perCall = best(5, records, owner);
    quillo::SetLibraryCaching(true);
    const double cached = best(5, records, owner);

    std::printf("listing 1000 parameters (3000 decryptions), best of 5\n");
    std::printf("  load per call : %8.2f ms\n", perCall * 1e3);
    std::printf("  kept loaded   : %8.2f ms\n", cached * 1e3);
    std::printf("  ratio kept/per-call: %.3f\n", cached / perCall);
    return 0;
}
