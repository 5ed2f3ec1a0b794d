// Where a generation writes its pack, handed to it by its caller, so that the pipeline knows
// nothing of files. The program passes one over real files; tests pass one that keeps the
// bytes in memory or fails at a chosen byte.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace sigil {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False unless every byte was taken.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

// A pack file being written. Only Commit puts it in place of the file at its path; destroyed
// without a successful commit it leaves that file as it was.
class PackOutput : public ByteSink {
public:
    virtual bool Commit() = 0;
    // Why the Write or Commit that failed did, in a few words ("the disk is full"); empty when
    // this output cannot tell.
    virtual std::string WhyFailed() const { return {}; }
};

class PackOutputService {
public:
    virtual ~PackOutputService() = default;
    // nullptr when the file cannot be created, or an existing one may not be replaced.
    virtual std::unique_ptr<PackOutput> Create(const std::string& path) = 0;
    // Why Create gave nullptr for this path, in a few words; empty when the service cannot tell.
    virtual std::string WhyNotCreated(const std::string& /*path*/) const { return {}; }
};

}  // namespace sigil
