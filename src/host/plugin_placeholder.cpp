// The effect's exported entry points arrive with the entry-point work; until then the library is empty.
namespace {
[[maybe_unused]] constexpr int kPlaceholder = 0;
}
