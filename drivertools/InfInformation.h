#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "drivertools/InfResult.h"

namespace DriverTools {

// The information block of an open INF: one entry per INF file in it (InfCount of them; opening
// one file gives one). The caller owns it; it needs no open file. Its queries are answered when
// they are made, as the system answers them of its own block.
class InfInformation {
public:
    // What the INF services that made a block answer of it.
    class IBlock {
    public:
        virtual ~IBlock() = default;

        virtual std::size_t InfCount() const = 0;
        // The file name that the INF at index (below InfCount) had before it was installed under
        // its present one.
        virtual InfResult<std::string> QueryOriginalFileInformation(std::size_t index) const = 0;
        // The value of a [Version] key (any letter case) of the INF at index (below InfCount).
        virtual InfResult<std::string> QueryVersionInformation(std::size_t index,
                                                               std::string_view key) const = 0;
    };

    // A block of no INF.
    InfInformation() = default;
    explicit InfInformation(std::unique_ptr<const IBlock> block) : m_block(std::move(block)) {}

    std::size_t InfCount() const { return m_block ? m_block->InfCount() : 0; }

    // The original file name of the INF at index.
    friend InfResult<std::string> QueryInfOriginalFileInformation(const InfInformation& info,
                                                                  std::size_t index);
    // The value of a [Version] key of the INF at index.
    friend InfResult<std::string>
    QueryInfVersionInformation(const InfInformation& info, std::size_t index, std::string_view key);

private:
    std::unique_ptr<const IBlock> m_block;
};

}  // namespace DriverTools
