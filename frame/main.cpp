// Start-up comes with the root dialog; until then the program only proves it links.
int main()
{
    return 0;
}
