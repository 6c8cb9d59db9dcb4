// Objects cross the library boundary as 32-bit handles: the low bits index a
// slot, the high bits hold the slot's generation, so a handle to a freed and
// reused slot is noticed instead of reaching the new occupant. A slot whose
// generation has run out is never used again: wrapping round would revive the
// handles of its first occupants.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

template <class T> class HandlePool {
public:
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;

    // Slot 0 is never used, so handle 0 is never valid and the first two
    // handles made are 1 and 2.
    HandlePool() { slots_.emplace_back(); }

    uint32_t add(std::unique_ptr<T> object) {
        uint32_t index;
        if (!freeList_.empty()) {
            index = freeList_.back();
            freeList_.pop_back();
        } else {
            if (slots_.size() > kIndexMask)
                return 0;
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        slots_[index].object = std::move(object);
        return index | (slots_[index].generation << kIndexBits);
    }

    T *get(uint32_t handle) const {
        uint32_t index = handle & kIndexMask;
        if (index == 0 || index >= slots_.size())
            return nullptr;
        const Slot &slot = slots_[index];
        if (!slot.object || slot.generation != (handle >> kIndexBits))
            return nullptr;
        return slot.object.get();
    }

    bool remove(uint32_t handle) {
        if (!get(handle))
            return false;
        Slot &slot = slots_[handle & kIndexMask];
        slot.object.reset();
        if (slot.generation == kGenerationMask)
            return true;  // retired
        ++slot.generation;
        freeList_.push_back(handle & kIndexMask);
        return true;
    }

    void clear() {
        for (uint32_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].object)
                remove(i | (slots_[i].generation << kIndexBits));
    }

    // Live handles in slot order.
    std::vector<uint32_t> handles() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].object)
                out.push_back(i | (slots_[i].generation << kIndexBits));
        return out;
    }

    // Calls f(handle, object) for every live object in slot order.
    template <class F> void forEach(F &&f) const {
        for (uint32_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].object)
                f(i | (slots_[i].generation << kIndexBits), *slots_[i].object);
    }

private:
    struct Slot {
        std::unique_ptr<T> object;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeList_;
};

}  // namespace kv
