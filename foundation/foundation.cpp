// Foundation library; its modules live beside this file.
namespace foundation {
void Link() {}
}  // namespace foundation
