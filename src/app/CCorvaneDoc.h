#pragma once

// The document of the single-document model. It holds nothing: the scene lives in the global
// engine object, and the document only carries the modified flag.
class CCorvaneDoc {
public:
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

private:
    bool modified_ = false;
};
