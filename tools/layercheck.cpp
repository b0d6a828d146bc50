// Linked with one library whole and only the libraries it depends on: the build fails when
// that library calls into a layer it must not reach.
int main() {
    return 0;
}
