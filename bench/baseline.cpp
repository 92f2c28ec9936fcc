// The straightforward form of the dump, kept as the benchmark's baseline: one
// 4-byte fread and one printf per angle, no checks. Not installed, not tested.

#include <cstddef>
#include <cstdio>

int main()
{
    std::FILE* fo = std::fopen("sintab.bin", "rb");
    if (fo == nullptr) {
        return 1;
    }
    float test = 0.0F;
    for (float i = 0.0F; i < 360.0F; i = static_cast<float>(static_cast<double>(i) + 0.001)) {
        // Unchecked, as in the straightforward form; a (void) cast does not
        // quiet the warning that fortified builds give for an unused result.
        [[maybe_unused]] const std::size_t read = std::fread(&test, 4, 1, fo);
        (void)std::printf("sin(%f) = %f\n", static_cast<double>(i), static_cast<double>(test));
    }
    (void)std::fclose(fo);
    return 0;
}
