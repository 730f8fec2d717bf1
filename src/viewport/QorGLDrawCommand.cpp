/*
 * Command blocks are taken and returned by size; the virtual destructor gives delete the derived
 * class's size.
 */
#include "viewport/QorGLDrawCommand.h"

#include "viewport/QorGLCommandMemory.h"

void* QorGLDrawCommand::operator new(std::size_t size) {
    return QorGLCommandMemory::Take(size);
}

void QorGLDrawCommand::operator delete(void* memory, std::size_t size) {
    QorGLCommandMemory::Give(memory, size);
}
