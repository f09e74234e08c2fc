document.getElementById("bnOK").addEventListener("click", () => window.close());
