/*
 * Works out where each image and section of a plan will sit in the package, without writing any
 * bytes. LayOut places the images back to back after the container header. LayOutImage places an
 * image's sections after its header and starts each one at an even offset. Checked converts every
 * offset and total to uint32_t and throws for anything above INT_MAX.
 */
#include "tools/builder/Layout.h"

#include <climits>
#include <stdexcept>

namespace PackageBuilder {

namespace {

// The readers take the package's length as an int.
constexpr uint64_t kMaxPackageSize = INT_MAX;

uint32_t Checked(uint64_t value)
{
    if (value > kMaxPackageSize)
        throw std::invalid_argument("the package would be larger than 2 GiB");
    return static_cast<uint32_t>(value);
}

ImageLayout LayOutImage(const ImagePlan& image)
{
    if (image.sections.size() > kMaxSections)
        throw std::invalid_argument("an image holds at most 16 sections");
    ImageLayout layout;
    uint64_t end = kImageHeaderSize;
    for (const SectionPlan& section : image.sections) {
        if (section.tag.size() != 4)
            throw std::invalid_argument("section tag \"" + section.tag +
                                        "\" is not four characters");
        // Rounds an odd end up by one and leaves an even end as it is: an end of 725 gives a start
        // of 726, and the first section always starts at 724.
        const uint64_t start = end + (end & 1);
        layout.sectionOffsets.push_back(Checked(start));
        end = start + StoredSize(section);
    }
    layout.size = Checked(end);
    return layout;
}

}  // namespace

uint32_t StoredSize(const SectionPlan& section)
{
    return section.packedSize != 0 ? section.packedSize : section.size;
}

PackageLayout LayOut(const PackagePlan& plan)
{
    if (plan.images.size() > kMaxImages)
        throw std::invalid_argument("a package holds at most 4 images");
    PackageLayout layout;
    uint64_t end = kContainerHeaderSize;
    for (const ImagePlan& image : plan.images) {
        layout.imageOffsets.push_back(Checked(end));
        layout.images.push_back(LayOutImage(image));
        end += layout.images.back().size;
    }
    layout.size = Checked(end);
    return layout;
}

}  // namespace PackageBuilder
