#include "platform/QorByteBlock.h"

#include "platform/QorLargePages.h"

QorByteBlock::QorByteBlock(size_t size) : bytes_(size > 0 ? new uint8_t[size] : nullptr), size_(size) {
    QorLargePages::Prefer(bytes_.get(), size_);
}
