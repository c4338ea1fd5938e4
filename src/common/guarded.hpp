/*
 * Wraps a value with its own mutex so that it can be reached only through an access object, which
 * holds the lock for as long as it lives. Guarded allows one holder at a time: lock blocks until
 * the mutex is free, and try_lock returns nothing if it is busy. SharedGuarded lets many
 * ReadAccess holders share a shared_mutex, while a WriteAccess excludes all others. The lock is
 * released when the access object is destroyed, so a reference or pointer taken from it must not
 * be kept past that.
 */
#pragma once

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace tessak {

// A value reachable only through its lock, so that no code path can touch it unguarded.
template <class T>
class Guarded {
 public:
  class Access {
   public:
    Access(std::unique_lock<std::mutex> lock, T& value) : lock_(std::move(lock)), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Access lock() { return Access(std::unique_lock(mutex_), value_); }
  // Answers nullopt at once when another holder has the mutex, instead of waiting for it.
  std::optional<Access> try_lock() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return Access(std::move(lock), value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

// The same for a value with many readers or one writer.
template <class T>
class SharedGuarded {
 public:
  class ReadAccess {
   public:
    ReadAccess(std::shared_lock<std::shared_mutex> lock, const T& value) : lock_(std::move(lock)), value_(&value) {}
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }

   private:
    std::shared_lock<std::shared_mutex> lock_;
    const T* value_;
  };
  class WriteAccess {
   public:
    WriteAccess(std::unique_lock<std::shared_mutex> lock, T& value) : lock_(std::move(lock)), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    std::unique_lock<std::shared_mutex> lock_;
    T* value_;
  };

  ReadAccess read() { return ReadAccess(std::shared_lock(mutex_), value_); }
  WriteAccess write() { return WriteAccess(std::unique_lock(mutex_), value_); }

 private:
  std::shared_mutex mutex_;
  T value_{};
};

}  // namespace tessak
