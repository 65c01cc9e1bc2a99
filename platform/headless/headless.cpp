// Headless backend entry; its pieces live beside this file.
namespace platform::headless {
void Link() {}
}  // namespace platform::headless
